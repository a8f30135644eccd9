#include "renamelist/rename_rows.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <utility>

#include "util/name_compare.h"

namespace glyphwash {

namespace {

// A row's sort key: its lower-cased name as big-endian bytes, appended to
// `keys`. Two keys compare as bytes in the code-unit order of the names.
// `lowered` is a buffer for the lower-cased name, used again for each row.
void AppendSortKey(std::u16string_view name, std::string& keys, std::u16string& lowered) {
  LowerCaseInto(name, lowered);
  const std::size_t start = keys.size();
  keys.resize(start + 2 * lowered.size());
  char* out = keys.data() + start;
  for (const char16_t unit : lowered) {
    *out++ = static_cast<char>(unit >> 8);
    *out++ = static_cast<char>(unit & 0xFF);
  }
}

// The order of rows given their sort keys: folders first, then the keys.
int CompareRows(EntryKind kind_a, std::string_view key_a, EntryKind kind_b,
                std::string_view key_b) {
  if (kind_a != kind_b) return static_cast<int>(kind_a) - static_cast<int>(kind_b);
  return key_a.compare(key_b);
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
  keys.reserve(2 * units);  // lower-casing rarely changes a name's length
  std::u16string lowered;
  std::vector<std::size_t> ends(rows_.size());  // of each row's key in `keys`
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    AppendSortKey(rows_[i].name, keys, lowered);
    ends[i] = keys.size();
  }
  auto key = [&](std::size_t i) {
    const std::size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(keys).substr(begin, ends[i] - begin);
  };
  std::vector<std::size_t> order(rows_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
    return CompareRows(rows_[i].kind, key(i), rows_[j].kind, key(j)) < 0;
  });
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
  const RenameRow& a = rows.At(i);
  const RenameRow& b = rows.At(j);
  std::string key_a;
  std::string key_b;
  std::u16string lowered;
  AppendSortKey(a.name, key_a, lowered);
  AppendSortKey(b.name, key_b, lowered);
  return CompareRows(a.kind, key_a, b.kind, key_b);
}

}  // namespace glyphwash
