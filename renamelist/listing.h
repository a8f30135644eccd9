#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/status.h"
#include "renamelist/rename_rows.h"
#include "renamelist/subst_table.h"

namespace glyphwash {

class RenameLogFile;

// Which of the list, Rollback and Apply the user can reach. The list is
// enabled for a folder with rows; Rollback for a folder with a log record;
// Apply when the list is and Rollback is not.
struct Availability {
  bool list = false;
  bool rollback = false;
  bool rename = false;

  friend bool operator==(const Availability&, const Availability&) = default;
};

Availability ComputeAvailability(const std::u16string& folder, std::size_t row_count,
                                 const RenameLogFile& log);

struct ListingResult {
  Availability availability;
  // The row store's refusal, when an entry's name clashed with a row already
  // added; the rows added before it stay.
  Status refusal;
  // The folder's entries that got no row: left out by "Show only renames", or
  // not reached after a refusal. Their names are taken all the same.
  std::vector<std::u16string> unlisted;
};

// Fills `rows` with the folder's direct entries, old name beside the proposed
// new name, sorted, and works out the availability. A folder that cannot be
// searched gives no rows and no error. With `renames_only`, entries whose
// proposal equals their name are left out.
ListingResult ListFolder(const std::u16string& folder, const SubstTable& table, bool renames_only,
                         const RenameLogFile& log, FileSystem& fs, RenameRowStore& rows);

// Grid rows as the window counts them: row 0 is the title row, so rename row
// r is grid row r + 1, and an empty list still has one blank grid row.
struct GridPosition {
  int current_row = 1;
  int top_row = 1;

  friend bool operator==(const GridPosition&, const GridPosition&) = default;
};

// Where the list stands after a listing. Relisting the same folder keeps the
// remembered rows where they still fit (the current row falls back to the
// last row); another folder starts at the top.
GridPosition PositionAfterListing(bool same_folder, GridPosition remembered, int grid_row_count);

}  // namespace glyphwash
