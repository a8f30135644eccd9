#include "renamelist/rename_rows.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "platform/name_compare.h"
#include "util/encoded_name.h"
#include "util/translation.h"

namespace glyphwash {

namespace {

// A row's sort key, appended to `keys`: CompareRenameRows' order as bytes.
// Its kind, folders first, then its lower-cased name, each code unit written
// as UTF-8 writes a number below 0x10000 (one byte below 0x80, two below
// 0x800, else three). That keeps the order of units, so two keys compare as
// bytes in the order of rows, and the usual name's key is half as long as
// two bytes a unit would make it. `lowered` is a buffer used again for each
// row.
void AppendSortKey(const RenameRowView& row, GrowInPlace<char>& keys, std::u16string& lowered) {
  // Case maps one character at a time, so a name's ASCII start, which most
  // names have, is lowered here and only the rest goes through the mapping.
  const std::u16string_view name = row.name;
  std::size_t ascii = 0;
  while (ascii < name.size() && name[ascii] < 0x80) ++ascii;
  LowerCaseInto(name.substr(ascii), lowered);
  const std::size_t start = keys.size();
  keys.resize(start + 1 + ascii + 3 * lowered.size());
  char* out = keys.data() + start;
  *out++ = static_cast<char>(row.kind);
  for (const char16_t unit : name.substr(0, ascii)) {
    *out++ = static_cast<char>(LowerCaseAscii(unit));
  }
  for (const char16_t unit : lowered) {
    if (unit < 0x80) {
      *out++ = static_cast<char>(unit);
    } else if (unit < 0x800) {
      *out++ = static_cast<char>(0xC0 | unit >> 6);
      *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      *out++ = static_cast<char>(0xE0 | unit >> 12);
      *out++ = static_cast<char>(0x80 | (unit >> 6 & 0x3F));
      *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  keys.resize(static_cast<std::size_t>(out - keys.data()));
}

// Eight bytes read as one number whose order is theirs under memcmp.
std::uint64_t BigEndianWord(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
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
  // TRANSLATORS: %1 is a name; two rows of the log's record would have the same key.
  return Status::Failure(Filled(Tr("A key with the name of \"%1\" already exists"), {name}));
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
  slots_.erase(row);
  index_.RenumberAll([row](Position p) { return p > row ? p - 1 : p; });
  DropUnused();
}

void RenameRowStore::MakeRoom(std::size_t units) {
  // Spans hold 32-bit places; used text is dropped long before that.
  if (units > std::numeric_limits<std::uint32_t>::max() - text_.size()) {
    throw std::length_error("rename rows: text too long");
  }
  if (text_.capacity() - text_.size() < units) {
    text_.reserve(std::max(text_.size() + units, 2 * text_.capacity()));
  }
}

void RenameRowStore::Put(Span& span, std::u16string_view text) {
  if (text.size() <= span.length) {
    std::char_traits<char16_t>::move(text_.data() + span.at, text.data(), text.size());
    unused_ += span.length - text.size();
  } else {
    unused_ += span.length;
    span.at = static_cast<std::uint32_t>(text_.size());
    text_.Append(text.data(), text.data() + text.size());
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
  GrowInPlace<char16_t> kept;
  try {
    kept.reserve(text_.size() - unused_);
  } catch (const std::bad_alloc&) {
    return;
  }
  for (Slot& slot : slots_) {
    for (Span* span : {&slot.name, &slot.value}) {
      const std::uint32_t at = static_cast<std::uint32_t>(kept.size());
      const std::u16string_view text = TextOf(*span);
      kept.Append(text.data(), text.data() + text.size());
      span->at = at;
    }
  }
  text_ = std::move(kept);
  unused_ = 0;
}

std::optional<std::size_t> RenameRowStore::Prefetch(std::u16string_view name) const {
  if (comparison_ != NameComparison::Exact) return std::nullopt;
  const std::size_t hash = KeyHash(name);
  index_.Prefetch(hash);
  return hash;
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

Status RenameRowStore::SetOldName(std::size_t index, std::u16string_view old_name) {
  if (EncodesAsItIs(old_name)) return SetName(index, old_name);
  return SetName(index, EncodeName(old_name));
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

// The sort keys are worked out once rather than in every comparison, in one
// buffer: comparing two of them is then a memcmp. A large folder sorts in a
// fraction of the time.
void RenameRowStore::Sort(GrowInPlace<Position>* moved_to) {
  std::size_t units = 0;
  for (const Slot& slot : slots_) units += slot.name.length;
  GrowInPlace<char> keys;
  keys.reserve(slots_.size() + 2 * units);  // room for a few accents in each name
  std::u16string lowered;
  // Small and side by side, so that sorting them touches neither the rows
  // nor, mostly, the keys: two names that differ in their first 23 ASCII
  // characters are told apart by their records alone. That covers the
  // shared start of most names in one series ("IMG_2023..." and the like).
  struct Sorted {
    std::uint64_t head[3];  // the key's first 24 bytes, big-endian, zeros after its end
    std::size_t begin;      // of the key in `keys`
    std::uint32_t length;
    Position row;
  };
  GrowInPlace<Sorted> sorted;
  sorted.resize(slots_.size());
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const std::size_t begin = keys.size();
    AppendSortKey(At(i), keys, lowered);
    const std::string_view key(keys.data() + begin, keys.size() - begin);
    Sorted& record = sorted[i];
    char head[sizeof record.head] = {};
    std::memcpy(head, key.data(), std::min(key.size(), sizeof head));
    for (std::size_t k = 0; k < std::size(record.head); ++k) {
      record.head[k] = BigEndianWord(head + 8 * k);
    }
    record.begin = begin;
    record.length = static_cast<std::uint32_t>(key.size());
    record.row = static_cast<Position>(i);
  }
  // Heads that differ order as their keys do: where one key ends within its
  // head, its zeros put it before every longer key it begins. Rows with equal
  // keys keep their order.
  std::sort(sorted.begin(), sorted.end(), [&keys](const Sorted& a, const Sorted& b) {
    for (std::size_t k = 0; k < std::size(a.head); ++k) {
      if (a.head[k] != b.head[k]) return a.head[k] < b.head[k];
    }
    const int order = std::string_view(keys.data() + a.begin, a.length)
                          .compare(std::string_view(keys.data() + b.begin, b.length));
    return order != 0 ? order < 0 : a.row < b.row;
  });
  keys = GrowInPlace<char>();
  // The slots in their new order are written over the records already read
  // (a slot is half a record's size, so place `to` never reaches a record
  // not read yet), then copied back: a sorted copy of a large folder's slots
  // in memory of its own would be written once and thrown away, each page a
  // page fault.
  static_assert(2 * sizeof(Slot) <= sizeof(Sorted) && std::is_trivially_copyable_v<Slot> &&
                std::is_trivially_copyable_v<Sorted>);
  GrowInPlace<Position> own_moved_to;
  GrowInPlace<Position>& moved = moved_to ? *moved_to : own_moved_to;
  moved.resize(slots_.size());
  auto* const in_order = reinterpret_cast<unsigned char*>(sorted.data());
  for (std::size_t to = 0; to < sorted.size(); ++to) {
    const Position from = sorted[to].row;
    moved[from] = static_cast<Position>(to);
    std::memcpy(in_order + to * sizeof(Slot), &slots_[from], sizeof(Slot));
  }
  if (!slots_.empty()) std::memcpy(slots_.data(), in_order, slots_.size() * sizeof(Slot));
  index_.RenumberAll([&](Position from) { return moved[from]; });
}

std::u16string RenameRowView::OldName() const { return DecodeName(name); }

void RenameRowView::OldNameInto(std::u16string& out) const { DecodeNameInto(name, out); }

std::optional<std::u16string_view> RenameRowView::OldNameView() const {
  if (DecodesAsItIs(name)) return name;
  return std::nullopt;
}

bool RenameRowView::IsRename() const {
  // Nearly every name is stored as it is, and needs no decoding to compare.
  if (DecodesAsItIs(name)) return name != value;
  return DecodeName(name) != value;
}

std::size_t ChangedRowCount(const RenameRowStore& rows) {
  std::size_t changed = 0;
  for (std::size_t i = 0; i < rows.Count(); ++i) changed += rows.At(i).IsRename();
  return changed;
}

int CompareRenameRows(const RenameRowStore& rows, std::size_t i, std::size_t j) {
  const RenameRowView a = rows.At(i);
  const RenameRowView b = rows.At(j);
  if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;  // folders first
  return CompareNamesIgnoringCase(a.name, b.name);
}

}  // namespace glyphwash
