#include "renamelist/rename_rows.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "util/name_compare.h"

namespace glyphwash {

namespace {

int CompareUnits(const std::u16string& a, const std::u16string& b) {
  const int order = a.compare(b);  // char16_t compares as unsigned code units
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

RenameRowStore::RenameRowStore(NameComparison comparison) : comparison_(comparison) {}

std::u16string_view RenameRowStore::Key(std::u16string_view name, std::u16string& folded) const {
  if (comparison_ == NameComparison::Exact) return name;
  folded = NameKey(name, comparison_);
  return folded;
}

Status RenameRowStore::Refusal(std::u16string_view name) const {
  std::u16string folded;
  if (name.find(u'=') == std::u16string_view::npos && !keys_.contains(Key(name, folded))) {
    return {};
  }
  return Status::Failure(u"A key with the name of \"" + std::u16string(name) +
                         u"\" already exists");
}

Status RenameRowStore::Add(RenameRow&& row) {
  if (Status refusal = Refusal(row.name); !refusal.ok()) return refusal;
  keys_.insert(NameKey(row.name, comparison_));
  rows_.push_back(std::move(row));
  return {};
}

// In place, so that Apply replacing every row of a large folder stays linear.
Status RenameRowStore::Replace(std::size_t index, RenameRow row) {
  keys_.erase(NameKey(rows_[index].name, comparison_));
  if (Status refusal = Refusal(row.name); !refusal.ok()) {
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
    return refusal;
  }
  keys_.insert(NameKey(row.name, comparison_));
  rows_[index] = std::move(row);
  return {};
}

// The key's node is reused: no allocation when the new name fits where the
// old one was.
Status RenameRowStore::SetName(std::size_t index, std::u16string_view name) {
  std::u16string folded;
  auto old_key = keys_.find(Key(rows_[index].name, folded));
  auto node = old_key == keys_.end() ? decltype(keys_)::node_type() : keys_.extract(old_key);
  if (Status refusal = Refusal(name); !refusal.ok()) {
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
    return refusal;
  }
  if (node.empty()) {
    keys_.emplace(Key(name, folded));
  } else {
    node.value().assign(Key(name, folded));
    keys_.insert(std::move(node));
  }
  rows_[index].name.assign(name);
  return {};
}

void RenameRowStore::SetValue(std::size_t index, std::u16string value) {
  rows_[index].value = std::move(value);
}

void RenameRowStore::Remove(std::size_t index) {
  keys_.erase(NameKey(rows_[index].name, comparison_));
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
}

void RenameRowStore::Clear() {
  rows_.clear();
  keys_.clear();
}

void RenameRowStore::Reserve(std::size_t count) {
  rows_.reserve(count);
  keys_.reserve(count);
}

// The lower-cased names are worked out once rather than in every comparison,
// as big-endian bytes in one buffer: comparing two of them is then a memcmp,
// in code-unit order. A large folder sorts in a fraction of the time.
void RenameRowStore::Sort() {
  std::string keys;
  std::vector<std::size_t> ends(rows_.size());  // of each row's key in `keys`
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const std::u16string lowered = LowerCase(rows_[i].name);
    const std::size_t start = keys.size();
    keys.resize(start + 2 * lowered.size());
    char* out = keys.data() + start;
    for (const char16_t unit : lowered) {
      *out++ = static_cast<char>(unit >> 8);
      *out++ = static_cast<char>(unit & 0xFF);
    }
    ends[i] = keys.size();
  }
  auto key = [&](std::size_t i) {
    const std::size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(keys).substr(begin, ends[i] - begin);
  };
  std::vector<std::size_t> order(rows_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
    if (rows_[i].kind != rows_[j].kind) return rows_[i].kind < rows_[j].kind;
    return key(i) < key(j);
  });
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
  if (a.kind != b.kind) return static_cast<int>(a.kind) - static_cast<int>(b.kind);
  return CompareUnits(LowerCase(a.name), LowerCase(b.name));
}

}  // namespace glyphwash
