#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "renamelist/rename_rows.h"

namespace glyphwash {

// Why a row's rename would fail before it touches the disk.
enum class ClashKind {
  EmptyName,        // the new name is empty
  TakenByEntry,     // another row's entry keeps the name: not renamed, or its rename fails too
  TakenUntilLater,  // another row's entry holds the name and is renamed only further down
  TakenByNewName,   // an earlier row is renamed to it
  TakenByUnlisted,  // an entry of the folder that has no row
};

struct RowClash {
  std::size_t row = 0;
  ClashKind kind = ClashKind::EmptyName;
  // The entry in the way: its name, or for TakenByNewName the old name of the
  // row that takes the name first. Empty for EmptyName.
  std::u16string holder;

  friend bool operator==(const RowClash&, const RowClash&) = default;
};

struct ClashReport {
  std::vector<RowClash> clashes;  // by row, ascending

  // The clash of the row, or null.
  const RowClash* Find(std::size_t row) const;
  std::size_t EmptyCount() const;
};

// Which rows Apply would fail on because the new name is taken, found by
// playing Apply's order on the names alone: every entry of the folder holds
// its name at first (the rows' old names and `unlisted`, the folder's entries
// that have no row). Rows go in list order; a row whose new name equals its
// old name is skipped. A changed row clashes when its new name is empty, or
// when another entry holds the name as the row store compares names at that
// point; then it stays where it is and the check goes on with the next row, so
// every clash shows, not only the one Apply stops at. Otherwise the row's
// old name comes free and the new name is held. A new name with "/" moves the
// entry into a sub-folder, which only the disk can judge: it is held as typed,
// so two rows moving to the same place still clash. O(n) in the number of
// rows and unlisted entries.
ClashReport FindClashes(const RenameRowStore& rows, const std::vector<std::u16string>& unlisted);

}  // namespace glyphwash
