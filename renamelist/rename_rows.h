#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/status.h"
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

// The rename list's row store. It refuses a row whose name contains "=" or
// equals another row's name as the file system compares names, and says why
// in the message `A key with the name of "<name>" already exists`.
class RenameRowStore {
 public:
  explicit RenameRowStore(NameComparison comparison = NameComparison::Exact);

  std::size_t Count() const { return rows_.size(); }
  const RenameRow& At(std::size_t index) const { return rows_[index]; }
  NameComparison Comparison() const { return comparison_; }

  // Appends the row, taking its strings; on refusal nothing changes (the row
  // keeps them) and the message comes back as the error.
  Status Add(RenameRow&& row);
  Status Add(const RenameRow& row) { return Add(RenameRow(row)); }

  // Puts `row` in place of the row at `index`. As in the list control, the
  // old row leaves first: on refusal it is gone and the message comes back.
  Status Replace(std::size_t index, RenameRow row);

  // Gives the row another name, its value unchanged: Apply's row after the
  // rename. Refused as Replace refuses.
  Status SetName(std::size_t index, std::u16string_view name);

  // The new name as the user edits it.
  void SetValue(std::size_t index, std::u16string value);

  void Remove(std::size_t index);
  void Clear();

  // Room for `count` rows, so that adding them never moves the rows already
  // there nor rehashes the index of names.
  void Reserve(std::size_t count);

  // Sorts by CompareRenameRows (stable), with each row's key worked out once.
  void Sort();

 private:
  using Position = PositionIndex::Position;

  static Status Refused(std::u16string_view name);
  // The index's key of a name: the name itself where names compare exactly,
  // else its fold, made in `folded`.
  std::u16string_view Key(std::u16string_view name, std::u16string& folded) const;
  std::size_t Hash(std::u16string_view name, std::u16string& folded) const;
  // The index's question: is the row's name `key`?
  auto HasKey(std::u16string_view key) const {
    return [this, key](Position row) {
      std::u16string folded;
      return Key(rows_[row].name, folded) == key;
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

  NameComparison comparison_;
  std::vector<RenameRow> rows_;
  PositionIndex index_;  // every row by the Key of its name
};

// The order of rows: folders before files, then the lower-cased names by
// UTF-16 code unit (a prefix first). Negative, zero or positive.
int CompareRenameRows(const RenameRowStore& rows, std::size_t i, std::size_t j);

}  // namespace glyphwash
