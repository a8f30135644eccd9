#include "renamelist/rename_rows.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

#include "util/name_compare.h"

namespace glyphwash {

namespace {

// A row's sort key, appended to `keys`: its kind, folders first, then its
// lower-cased name as big-endian bytes. Two keys compare as bytes in the
// order of rows. `lowered` is a buffer used again for each row.
void AppendSortKey(const RenameRow& row, std::string& keys, std::u16string& lowered) {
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
  index_.Erase(Hash(rows_[row].name, folded), static_cast<Position>(row));
}

bool RenameRowStore::Refile(std::size_t row, std::u16string_view name) {
  std::u16string old_folded;
  std::u16string new_folded;
  const std::size_t old_hash = Hash(rows_[row].name, old_folded);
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
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
  index_.RenumberAll([row](Position p) { return p > row ? p - 1 : p; });
}

Status RenameRowStore::Add(RenameRow&& row) {
  rows_.push_back(std::move(row));
  const auto take_back = [&] {
    row = std::move(rows_.back());
    rows_.pop_back();
  };
  bool indexed = false;
  try {
    indexed = IndexName(rows_.back().name, rows_.size() - 1);
  } catch (...) {
    take_back();
    throw;
  }
  if (indexed) return {};
  take_back();
  return Refused(row.name);
}

// In place, so that Apply replacing every row of a large folder stays linear.
// The old name leaves the index first, so the new name may equal it; the
// index had room for it, so filing the new one cannot throw.
Status RenameRowStore::Replace(std::size_t index, RenameRow row) {
  if (!Refile(index, row.name)) return Refused(row.name);
  rows_[index] = std::move(row);
  return {};
}

Status RenameRowStore::SetName(std::size_t index, std::u16string_view name) {
  if (!Refile(index, name)) return Refused(name);
  rows_[index].name.assign(name);
  return {};
}

void RenameRowStore::SetValue(std::size_t index, std::u16string value) {
  rows_[index].value = std::move(value);
}

void RenameRowStore::Remove(std::size_t index) {
  UnindexRow(index);
  EraseRow(index);
}

void RenameRowStore::Clear() {
  rows_.clear();
  index_.Clear();
}

void RenameRowStore::Reserve(std::size_t count) {
  rows_.reserve(count);
  index_.Reserve(count);
}

// The sort keys are worked out once rather than in every comparison, in one
// buffer: comparing two of them is then a memcmp. A large folder sorts in a
// fraction of the time.
void RenameRowStore::Sort() {
  std::size_t units = 0;
  for (const RenameRow& row : rows_) units += row.name.size();
  std::string keys;
  keys.reserve(rows_.size() + 2 * units);  // lower-casing rarely changes a length
  std::u16string lowered;
  // Small and side by side, so that sorting them touches neither the rows
  // nor anything but the keys it compares.
  struct Sorted {
    std::size_t begin;  // of the key in `keys`
    std::uint32_t length;
    Position row;
  };
  std::vector<Sorted> sorted(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const std::size_t begin = keys.size();
    AppendSortKey(rows_[i], keys, lowered);
    sorted[i] = {begin, static_cast<std::uint32_t>(keys.size() - begin), static_cast<Position>(i)};
  }
  // Rows with equal keys keep their order.
  std::sort(sorted.begin(), sorted.end(), [&keys](const Sorted& a, const Sorted& b) {
    const int order = std::string_view(keys)
                          .substr(a.begin, a.length)
                          .compare(std::string_view(keys).substr(b.begin, b.length));
    return order != 0 ? order < 0 : a.row < b.row;
  });
  std::vector<std::size_t> order(sorted.size());  // the row that goes to each place
  for (std::size_t to = 0; to < sorted.size(); ++to) order[to] = sorted[to].row;
  sorted = {};
  keys = {};
  std::vector<Position> moved_to(order.size());
  for (std::size_t to = 0; to < order.size(); ++to) moved_to[order[to]] = static_cast<Position>(to);
  index_.RenumberAll([&](Position from) { return moved_to[from]; });
  // The rows move into their places in cycles, without a second vector of
  // them: a large folder's peak memory stays lower.
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    RenameRow carried = std::move(rows_[start]);
    std::size_t to = start;
    while (order[to] != start) {
      const std::size_t from = order[to];
      rows_[to] = std::move(rows_[from]);
      order[to] = to;
      to = from;
    }
    rows_[to] = std::move(carried);
    order[to] = to;
  }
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
