#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/status.h"
#include "util/grow_in_place.h"
#include "util/position_index.h"

namespace glyphwash {

// One entry of the batch: the encoded old name, the new name as typed, and
// whether the entry is a folder or a file.
struct RenameRow {
  std::u16string name;   // encoded old name
  std::u16string value;  // new name, not encoded
  EntryKind kind = EntryKind::File;

  friend bool operator==(const RenameRow&, const RenameRow&) = default;
};

// A row as the store holds it: views of the store's text, good until the
// store next changes.
struct RenameRowView {
  std::u16string_view name;   // encoded old name
  std::u16string_view value;  // new name, not encoded
  EntryKind kind = EntryKind::File;

  // The old name as on disk.
  std::u16string OldName() const;
  // The same into `out`, replacing what it held: one buffer serves a batch.
  void OldNameInto(std::u16string& out) const;
  // The old name as a view of the row's own text, where the row keeps it as
  // it is (almost every name); nullopt where only OldName gives it.
  std::optional<std::u16string_view> OldNameView() const;
  // Whether the row renames its entry: the new name is not the old one.
  bool IsRename() const;

  RenameRow Copy() const { return {std::u16string(name), std::u16string(value), kind}; }
  friend bool operator==(const RenameRowView&, const RenameRowView&) = default;
};

// The rename list's row store. It refuses a row whose name contains "=" or
// equals another row's name as the file system compares names, and says why
// in the message `A key with the name of "<name>" already exists`.
//
// Every name and value lives in one buffer, and a row is where its two are:
// a large folder's listing allocates nothing per row, and clearing it frees
// nothing per row.
class RenameRowStore {
 public:
  explicit RenameRowStore(NameComparison comparison = NameComparison::Exact);

  std::size_t Count() const { return slots_.size(); }
  RenameRowView At(std::size_t index) const {
    const Slot& slot = slots_[index];
    return {TextOf(slot.name), TextOf(slot.value), slot.kind};
  }
  NameComparison Comparison() const { return comparison_; }

  // Starts fetching the place in the index of names that a row named `name`
  // would take, so that the work before adding it overlaps the wait for
  // memory, and returns the name's hash as the index files it. Only where
  // names compare exactly: elsewhere the key is a fold, made at a cost, and
  // the hash nullopt.
  std::optional<std::size_t> Prefetch(std::u16string_view name) const;

  // Appends the row; on refusal nothing changes and the message comes back
  // as the error.
  Status Add(std::u16string_view name, std::u16string_view value, EntryKind kind);
  Status Add(const RenameRow& row) { return Add(row.name, row.value, row.kind); }

  // Puts `row` in place of the row at `index`. As in the list control, the
  // old row leaves first: on refusal it is gone and the message comes back.
  Status Replace(std::size_t index, const RenameRow& row);

  // Gives the row another (encoded) name, its value unchanged. Refused as
  // Replace refuses.
  Status SetName(std::size_t index, std::u16string_view name);
  // The same for a name as on disk: Apply's row after the rename, its entry
  // now called by the new name.
  Status SetOldName(std::size_t index, std::u16string_view old_name);

  // The new name as the user edits it.
  void SetValue(std::size_t index, std::u16string_view value);

  void Remove(std::size_t index);
  // Keeps the room the rows took, for the next listing.
  void Clear();

  // Sorts by CompareRenameRows (stable), with each row's key worked out once.
  // `moved_to`, when given, says where each row went: the row that was at
  // `from` is at (*moved_to)[from].
  void Sort(GrowInPlace<PositionIndex::Position>* moved_to = nullptr);

  // Every row, by the hash of its name's key (std::hash of the name itself
  // where names compare exactly); a position is a row's number. A check that
  // plays with the rows' names starts from a copy rather than filing each
  // name again.
  const PositionIndex& NameIndex() const { return index_; }

 private:
  using Position = PositionIndex::Position;

  // Where a name or a value is in text_.
  struct Span {
    std::uint32_t at = 0;
    std::uint32_t length = 0;
  };
  struct Slot {
    Span name;
    Span value;
    EntryKind kind = EntryKind::File;
  };

  std::u16string_view TextOf(Span span) const { return {text_.data() + span.at, span.length}; }

  static Status Refused(std::u16string_view name);
  // The index's key of a name: the name itself where names compare exactly,
  // else its fold, made in `folded`.
  std::u16string_view Key(std::u16string_view name, std::u16string& folded) const;
  std::size_t Hash(std::u16string_view name, std::u16string& folded) const;
  // The index's question: is the row's name `key`?
  auto HasKey(std::u16string_view key) const {
    return [this, key](Position row) {
      std::u16string folded;
      return Key(TextOf(slots_[row].name), folded) == key;
    };
  }
  // Files `row` under `name`; false when another row has the name already
  // or the name holds "=".
  bool IndexName(std::u16string_view name, std::size_t row);
  void UnindexRow(std::size_t row);
  // Moves the row from its name's key to `name`'s, without renaming it; on
  // refusal the row is gone.
  bool Refile(std::size_t row, std::u16string_view name);
  // Drops the row, whose name is no longer indexed.
  void EraseRow(std::size_t row);

  // Room in text_ for `units` more, so that Put cannot fail.
  void MakeRoom(std::size_t units);
  // Writes `text` over `span` when it fits there, else after the rest.
  void Put(Span& span, std::u16string_view text);
  // Whether `text` is a view of text_, which making room may move.
  bool InText(std::u16string_view text) const;
  // Drops the text no row refers to any more, once it is most of text_.
  void DropUnused();

  NameComparison comparison_;
  // Both grow in place: a large folder's first listing copies neither.
  GrowInPlace<Slot> slots_;
  GrowInPlace<char16_t> text_;  // the rows' names and values
  std::size_t unused_ = 0;      // units of text_ that no row refers to
  PositionIndex index_;         // every row by the Key of its name
};

// How many rows rename anything: their new name differs from the old one.
std::size_t ChangedRowCount(const RenameRowStore& rows);

// The order of rows: folders before files, then the names in the order every
// view lists them (CompareNamesIgnoringCase). Negative, zero or positive.
int CompareRenameRows(const RenameRowStore& rows, std::size_t i, std::size_t j);

}  // namespace glyphwash
