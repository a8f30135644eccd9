#include "renamelist/clash_check.h"

#include <algorithm>
#include <bit>
#include <deque>
#include <functional>
#include <string_view>

#include "util/encoded_name.h"
#include "util/name_compare.h"

namespace glyphwash {

namespace {

// Who holds a name during the play: a row's entry under its old name, a row's
// entry under its new name, or an entry without a row.
struct Holder {
  enum class Source : std::size_t { OldName = 0, NewName = 1, Unlisted = 2 };
  Source source;
  std::size_t index;
};

// Who holds which name: open addressing with linear probing, two words a
// slot. The play looks up every name once or twice, at every keystroke in the
// list; with a node-based map it took about twice as long at 100,000 rows.
// Names are not stored: a slot's holder leads to its name.
class HolderTable {
 public:
  // Room for `names` insertions; a freed slot stays used until the end.
  explicit HolderTable(std::size_t names) : slots_(std::bit_ceil(names + names / 2 + 2)) {}

  struct Probe {
    std::size_t found;  // the slot holding the name, or kNone
    std::size_t free;   // where the name would go
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // `name_of` gives the name of a holder, as compared.
  template <typename NameOf>
  Probe Find(std::u16string_view name, std::size_t hash, const NameOf& name_of) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t free = kNone;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.code == kEmpty) return {kNone, free == kNone ? i : free};
      if (slot.code == kFreed) {
        if (free == kNone) free = i;
      } else if (slot.hash == hash && name_of(HolderOf(slot)) == name) {
        return {i, free};
      }
    }
  }

  Holder At(std::size_t slot) const { return HolderOf(slots_[slot]); }
  void Put(std::size_t slot, std::size_t hash, Holder holder) {
    slots_[slot] = {hash, static_cast<std::size_t>(holder.source) + holder.index * 3 + kFirstCode};
  }
  void Free(std::size_t slot) { slots_[slot].code = kFreed; }

 private:
  static constexpr std::size_t kEmpty = 0;
  static constexpr std::size_t kFreed = 1;
  static constexpr std::size_t kFirstCode = 2;
  struct Slot {
    std::size_t hash = 0;
    std::size_t code = kEmpty;
  };

  static Holder HolderOf(const Slot& slot) {
    const std::size_t code = slot.code - kFirstCode;
    return {static_cast<Holder::Source>(code % 3), code / 3};
  }

  std::vector<Slot> slots_;
};

// Names as the row store compares them, kept for the length of one check.
// Exact names are views of the names themselves where decoding changes
// nothing; the others live here.
class Names {
 public:
  explicit Names(NameComparison comparison) : comparison_(comparison) {}

  std::u16string_view Decoded(const std::u16string& encoded) {
    if (encoded.find_first_of(u":\\") == std::u16string::npos) return encoded;
    return kept_.emplace_back(DecodeName(encoded));
  }
  std::u16string_view Key(std::u16string_view name) {
    if (comparison_ == NameComparison::Exact) return name;
    return kept_.emplace_back(NameKey(name, comparison_));
  }

 private:
  NameComparison comparison_;
  std::deque<std::u16string> kept_;  // a deque never moves what it holds
};

}  // namespace

const RowClash* ClashReport::Find(std::size_t row) const {
  const auto found = std::lower_bound(
      clashes.begin(), clashes.end(), row,
      [](const RowClash& clash, std::size_t wanted) { return clash.row < wanted; });
  return found != clashes.end() && found->row == row ? &*found : nullptr;
}

std::size_t ClashReport::EmptyCount() const {
  return static_cast<std::size_t>(std::count_if(clashes.begin(), clashes.end(), [](const auto& c) {
    return c.kind == ClashKind::EmptyName;
  }));
}

ClashReport FindClashes(const RenameRowStore& rows, const std::vector<std::u16string>& unlisted) {
  using Source = Holder::Source;
  const std::size_t count = rows.Count();
  Names names(rows.Comparison());
  std::vector<std::u16string_view> old_names(count);
  std::vector<std::u16string_view> old_keys(count);
  std::vector<std::u16string_view> new_keys(count);  // of the rows renamed in the play
  std::vector<std::u16string_view> unlisted_keys(unlisted.size());
  const auto name_of = [&](Holder holder) {
    switch (holder.source) {
      case Source::OldName:
        return old_keys[holder.index];
      case Source::NewName:
        return new_keys[holder.index];
      case Source::Unlisted:
        break;
    }
    return unlisted_keys[holder.index];
  };
  const std::hash<std::u16string_view> hash;
  HolderTable taken(unlisted.size() + 2 * count);
  std::vector<std::size_t> old_slots(count);

  for (std::size_t k = 0; k < unlisted.size(); ++k) {
    unlisted_keys[k] = names.Key(unlisted[k]);
    const std::size_t h = hash(unlisted_keys[k]);
    const HolderTable::Probe probe = taken.Find(unlisted_keys[k], h, name_of);
    if (probe.found == HolderTable::kNone) taken.Put(probe.free, h, {Source::Unlisted, k});
  }
  // A row wins over an entry without a row of the same name.
  for (std::size_t i = 0; i < count; ++i) {
    old_names[i] = names.Decoded(rows.At(i).name);
    old_keys[i] = names.Key(old_names[i]);
    const std::size_t h = hash(old_keys[i]);
    const HolderTable::Probe probe = taken.Find(old_keys[i], h, name_of);
    old_slots[i] = probe.found != HolderTable::kNone ? probe.found : probe.free;
    taken.Put(old_slots[i], h, {Source::OldName, i});
  }

  const auto changes = [&](std::size_t j) { return old_names[j] != rows.At(j).value; };
  ClashReport report;
  for (std::size_t i = 0; i < count; ++i) {
    if (!changes(i)) continue;
    const std::u16string& new_name = rows.At(i).value;
    if (new_name.empty()) {
      report.clashes.push_back({i, ClashKind::EmptyName, {}});
      continue;
    }
    const std::u16string_view new_key = names.Key(new_name);
    const std::size_t h = hash(new_key);
    const HolderTable::Probe probe = taken.Find(new_key, h, name_of);
    const bool own_name = probe.found == old_slots[i];  // a case-only rename, ignoring case
    if (probe.found != HolderTable::kNone && !own_name) {
      const Holder holder = taken.At(probe.found);
      switch (holder.source) {
        case Source::OldName:
          report.clashes.push_back({i,
                                    holder.index > i && changes(holder.index)
                                        ? ClashKind::TakenUntilLater
                                        : ClashKind::TakenByEntry,
                                    std::u16string(old_names[holder.index])});
          break;
        case Source::NewName:
          report.clashes.push_back(
              {i, ClashKind::TakenByNewName, std::u16string(old_names[holder.index])});
          break;
        case Source::Unlisted:
          report.clashes.push_back({i, ClashKind::TakenByUnlisted, unlisted[holder.index]});
          break;
      }
      continue;
    }
    new_keys[i] = new_key;
    taken.Free(old_slots[i]);
    taken.Put(own_name ? old_slots[i] : probe.free, h, {Source::NewName, i});
  }
  return report;
}

}  // namespace glyphwash
