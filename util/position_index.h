#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "util/grow_in_place.h"

namespace glyphwash {

// A hash set of positions (of rows, log lines, name holders) whose keys are
// kept by the owner. A slot holds a position and its key's hash, not the key, so a
// lookup touches one slot in the common case and compares keys only where
// the hashes match, and adding or removing allocates nothing while there is
// room. Linear probing at most half full; an erase moves the rest of its run
// back, so no tombstones pile up.
//
// `same(position)` answers whether the key at that position is the one
// looked for; it is asked only of positions whose hash matches.
class PositionIndex {
 public:
  using Position = std::uint32_t;
  static constexpr Position kNone = UINT32_MAX;

  std::size_t Size() const { return size_; }

  void Clear() {
    std::fill(slots_.begin(), slots_.end(), Slot{});
    size_ = 0;
  }

  // Room for `count` positions, so that adding them never rehashes.
  void Reserve(std::size_t count) {
    if (2 * count > slots_.size()) Rehash(std::bit_ceil(std::max<std::size_t>(16, 2 * count)));
  }

  // The position whose key has `hash` and is `same`, else kNone.
  template <class Same>
  Position Find(std::size_t hash, Same same) const {
    if (slots_.empty()) return kNone;
    const std::uint32_t tag = Tag(hash);
    for (std::size_t i = tag & Mask(); slots_[i].position != kNone; i = (i + 1) & Mask()) {
      if (slots_[i].tag == tag && same(slots_[i].position)) return slots_[i].position;
    }
    return kNone;
  }

  // Adds `position` unless the key is there already. Returns the position
  // that has the key, or kNone when `position` was added. Should it throw
  // (growing), nothing has changed.
  template <class Same>
  Position Insert(std::size_t hash, Position position, Same same) {
    Reserve(size_ + 1);
    const std::uint32_t tag = Tag(hash);
    std::size_t i = tag & Mask();
    for (; slots_[i].position != kNone; i = (i + 1) & Mask()) {
      if (slots_[i].tag == tag && same(slots_[i].position)) return slots_[i].position;
    }
    slots_[i] = {tag, position};
    ++size_;
    return kNone;
  }

  // Starts loading the slot where a search for `hash` begins, so that
  // several lookups can wait for memory at once.
  void Prefetch(std::size_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[Tag(hash) & Mask()]);
  }

  // Removes `position`, whose key has `hash`; false when it is not there.
  bool Erase(std::size_t hash, Position position) {
    if (slots_.empty()) return false;
    const std::uint32_t tag = Tag(hash);
    std::size_t hole = tag & Mask();
    while (slots_[hole].position != position || slots_[hole].tag != tag) {
      if (slots_[hole].position == kNone) return false;
      hole = (hole + 1) & Mask();
    }
    // Each later slot of the run whose home is not between the hole and
    // itself moves into the hole, so every slot stays reachable from home.
    for (std::size_t i = (hole + 1) & Mask(); slots_[i].position != kNone; i = (i + 1) & Mask()) {
      const std::size_t home = slots_[i].tag & Mask();
      if (((i - home) & Mask()) >= ((i - hole) & Mask())) {
        slots_[hole] = slots_[i];
        hole = i;
      }
    }
    slots_[hole] = Slot{};
    --size_;
    return true;
  }

  // Gives each position the number `renumber(position)` returns, after the
  // owner moved its entries; the keys stay as they were.
  template <class Renumber>
  void RenumberAll(Renumber renumber) {
    for (Slot& slot : slots_) {
      if (slot.position != kNone) slot.position = renumber(slot.position);
    }
  }

 private:
  struct Slot {
    std::uint32_t tag = 0;
    Position position = kNone;
  };

  static std::uint32_t Tag(std::size_t hash) { return static_cast<std::uint32_t>(hash); }
  std::size_t Mask() const { return slots_.size() - 1; }

  void Rehash(std::size_t capacity) {
    GrowInPlace<Slot> old;
    old.resize(capacity);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.position == kNone) continue;
      std::size_t i = slot.tag & Mask();
      while (slots_[i].position != kNone) i = (i + 1) & Mask();
      slots_[i] = slot;
    }
  }

  GrowInPlace<Slot> slots_;  // a power of two in size, or empty
  std::size_t size_ = 0;
};

}  // namespace glyphwash
