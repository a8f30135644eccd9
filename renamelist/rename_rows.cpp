#include "renamelist/rename_rows.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "util/name_compare.h"

namespace glyphwash {

namespace {

// A row's sort key, appended to `keys`: its kind, folders first, then its
// lower-cased name as big-endian bytes. Two keys compare as bytes in the
// order of rows. `lowered` is a buffer used again for each row.
void AppendSortKey(const RenameRowView& row, std::string& keys, std::u16string& lowered) {
  LowerCaseInto(row.name, lowered);
  const std::size_t start = keys.size();
  keys.resize(start + 1 + 2 * lowered.size());
  char* out = keys.data() + start;
  *out++ = static_cast<char>(row.kind);
  for (const char16_t unit : lowered) {
    *out++ = static_cast<char>(unit >> 8);
    *out++ = static_cast<char>(unit & 0xFF);
  }
}

std::size_t KeyHash(std::u16string_view key) { return std::hash<std::u16string_view>{}(key); }

}  // namespace

RenameRowStore::RenameRowStore(NameComparison comparison) : comparison_(comparison) {}

std::u16string_view RenameRowStore::Key(std::u16string_view name, std::u16string& folded) const {
  if (comparison_ == NameComparison::Exact) return name;
  folded = NameKey(name, comparison_);
  return folded;
}

Status RenameRowStore::Refused(std::u16string_view name) {
  return Status::Failure(u"A key with the name of \"" + std::u16string(name) +
                         u"\" already exists");
}

std::size_t RenameRowStore::Hash(std::u16string_view name, std::u16string& folded) const {
  return KeyHash(Key(name, folded));
}

bool RenameRowStore::IndexName(std::u16string_view name, std::size_t row) {
  if (name.find(u'=') != std::u16string_view::npos) return false;
  std::u16string folded;
  const std::u16string_view key = Key(name, folded);
  return index_.Insert(KeyHash(key), static_cast<Position>(row), HasKey(key)) ==
         PositionIndex::kNone;
}

void RenameRowStore::UnindexRow(std::size_t row) {
  std::u16string folded;
  index_.Erase(Hash(TextOf(slots_[row].name), folded), static_cast<Position>(row));
}

bool RenameRowStore::Refile(std::size_t row, std::u16string_view name) {
  std::u16string old_folded;
  std::u16string new_folded;
  const std::size_t old_hash = Hash(TextOf(slots_[row].name), old_folded);
  const std::u16string_view key = Key(name, new_folded);
  const std::size_t new_hash = KeyHash(key);
  // In a large folder each slot is a cache miss: fetched together, the two
  // cost about one.
  index_.Prefetch(old_hash);
  index_.Prefetch(new_hash);
  index_.Erase(old_hash, static_cast<Position>(row));
  if (name.find(u'=') == std::u16string_view::npos &&
      index_.Insert(new_hash, static_cast<Position>(row), HasKey(key)) == PositionIndex::kNone) {
    return true;
  }
  EraseRow(row);
  return false;
}

void RenameRowStore::EraseRow(std::size_t row) {
  unused_ += slots_[row].name.length + slots_[row].value.length;
  slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(row));
  index_.RenumberAll([row](Position p) { return p > row ? p - 1 : p; });
  DropUnused();
}

void RenameRowStore::MakeRoom(std::size_t units) {
  // Spans hold 32-bit places; used text is dropped long before that.
  if (units > std::numeric_limits<std::uint32_t>::max() - text_.size()) {
    throw std::length_error("rename rows: text too long");
  }
  if (text_.capacity() - text_.size() < units) {
    text_.reserve(std::max(text_.size() + units, text_.capacity() + text_.capacity() / 2));
  }
}

void RenameRowStore::Put(Span& span, std::u16string_view text) {
  if (text.size() <= span.length) {
    std::char_traits<char16_t>::move(text_.data() + span.at, text.data(), text.size());
    unused_ += span.length - text.size();
  } else {
    unused_ += span.length;
    span.at = static_cast<std::uint32_t>(text_.size());
    text_.insert(text_.end(), text.begin(), text.end());
  }
  span.length = static_cast<std::uint32_t>(text.size());
}

bool RenameRowStore::InText(std::u16string_view text) const {
  const std::less_equal<const char16_t*> not_after;
  return not_after(text_.data(), text.data()) &&
         not_after(text.data(), text_.data() + text_.size());
}

// Edits that do not fit in place leave their old text behind. Once that is
// most of the buffer the rest moves together; short of memory for that, the
// buffer stays as it is, which is only larger.
void RenameRowStore::DropUnused() {
  if (unused_ < 4096 || unused_ < text_.size() / 2) return;
  std::vector<char16_t> kept;
  try {
    kept.reserve(text_.size() - unused_);
  } catch (const std::bad_alloc&) {
    return;
  }
  for (Slot& slot : slots_) {
    for (Span* span : {&slot.name, &slot.value}) {
      const std::uint32_t at = static_cast<std::uint32_t>(kept.size());
      const std::u16string_view text = TextOf(*span);
      kept.insert(kept.end(), text.begin(), text.end());
      span->at = at;
    }
  }
  text_ = std::move(kept);
  unused_ = 0;
}

Status RenameRowStore::Add(std::u16string_view name, std::u16string_view value, EntryKind kind) {
  std::u16string copy;
  if (InText(name) || InText(value)) {  // making room may move them
    copy.append(name).append(value);
    name = std::u16string_view(copy).substr(0, name.size());
    value = std::u16string_view(copy).substr(name.size());
  }
  MakeRoom(name.size() + value.size());
  const std::size_t row = slots_.size();
  slots_.push_back({});
  bool indexed = false;
  try {
    indexed = IndexName(name, row);
  } catch (...) {
    slots_.pop_back();
    throw;
  }
  if (!indexed) {
    slots_.pop_back();
    return Refused(name);
  }
  Slot& slot = slots_.back();
  slot.kind = kind;
  Put(slot.name, name);
  Put(slot.value, value);
  return {};
}

// In place, so that Apply replacing every row of a large folder stays linear.
// The old name leaves the index first, so the new name may equal it; the
// index had room for it, so filing the new one cannot throw.
Status RenameRowStore::Replace(std::size_t index, const RenameRow& row) {
  MakeRoom(row.name.size() + row.value.size());
  if (!Refile(index, row.name)) return Refused(row.name);
  Slot& slot = slots_[index];
  slot.kind = row.kind;
  Put(slot.name, row.name);
  Put(slot.value, row.value);
  DropUnused();
  return {};
}

Status RenameRowStore::SetName(std::size_t index, std::u16string_view name) {
  std::u16string copy;
  if (InText(name)) name = copy.assign(name);  // making room may move it
  MakeRoom(name.size());
  if (!Refile(index, name)) return Refused(name);
  Put(slots_[index].name, name);
  DropUnused();
  return {};
}

void RenameRowStore::SetValue(std::size_t index, std::u16string_view value) {
  std::u16string copy;
  if (InText(value)) value = copy.assign(value);  // making room may move it
  MakeRoom(value.size());
  Put(slots_[index].value, value);
  DropUnused();
}

void RenameRowStore::Remove(std::size_t index) {
  UnindexRow(index);
  EraseRow(index);
}

void RenameRowStore::Clear() {
  slots_.clear();
  text_.clear();
  unused_ = 0;
  index_.Clear();
}

void RenameRowStore::Reserve(std::size_t count, std::size_t units) {
  slots_.reserve(count);
  MakeRoom(units);
  index_.Reserve(count);
}

// The sort keys are worked out once rather than in every comparison, in one
// buffer: comparing two of them is then a memcmp. A large folder sorts in a
// fraction of the time.
void RenameRowStore::Sort() {
  std::size_t units = 0;
  for (const Slot& slot : slots_) units += slot.name.length;
  std::string keys;
  keys.reserve(slots_.size() + 2 * units);  // lower-casing rarely changes a length
  std::u16string lowered;
  // Small and side by side, so that sorting them touches neither the rows
  // nor anything but the keys it compares.
  struct Sorted {
    std::size_t begin;  // of the key in `keys`
    std::uint32_t length;
    Position row;
  };
  std::vector<Sorted> sorted(slots_.size());
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const std::size_t begin = keys.size();
    AppendSortKey(At(i), keys, lowered);
    sorted[i] = {begin, static_cast<std::uint32_t>(keys.size() - begin), static_cast<Position>(i)};
  }
  // Rows with equal keys keep their order.
  std::sort(sorted.begin(), sorted.end(), [&keys](const Sorted& a, const Sorted& b) {
    const int order = std::string_view(keys)
                          .substr(a.begin, a.length)
                          .compare(std::string_view(keys).substr(b.begin, b.length));
    return order != 0 ? order < 0 : a.row < b.row;
  });
  keys = {};
  std::vector<Slot> in_order(slots_.size());
  std::vector<Position> moved_to(slots_.size());
  for (std::size_t to = 0; to < sorted.size(); ++to) {
    in_order[to] = slots_[sorted[to].row];
    moved_to[sorted[to].row] = static_cast<Position>(to);
  }
  index_.RenumberAll([&](Position from) { return moved_to[from]; });
  slots_ = std::move(in_order);
}

int CompareRenameRows(const RenameRowStore& rows, std::size_t i, std::size_t j) {
  std::string key_a;
  std::string key_b;
  std::u16string lowered;
  AppendSortKey(rows.At(i), key_a, lowered);
  AppendSortKey(rows.At(j), key_b, lowered);
  const int order = key_a.compare(key_b);
  return (order > 0) - (order < 0);
}

}  // namespace glyphwash
