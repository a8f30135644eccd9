#include "renamelist/listing.h"

#include <algorithm>
#include <vector>

#include "renaming/rename_log_file.h"
#include "util/encoded_name.h"

namespace glyphwash {

Availability ComputeAvailability(const std::u16string& folder, std::size_t row_count,
                                 const RenameLogFile& log) {
  Availability availability;
  availability.list = !folder.empty() && row_count > 0;
  availability.rollback = !folder.empty() && log.HasRecord(folder);
  availability.rename = availability.list && !availability.rollback;
  return availability;
}

ListingResult ListFolder(const std::u16string& folder, const SubstTable& table, bool renames_only,
                         const RenameLogFile& log, FileSystem& fs, RenameRowStore& rows) {
  ListingResult result;
  rows.Clear();
  std::vector<FolderEntry> entries;
  if (!folder.empty() && fs.ListFolder(folder, entries).ok()) {
    rows.Reserve(entries.size());
    for (FolderEntry& entry : entries) {
      if (entry.name == u"." || entry.name == u"..") continue;
      if (!result.refusal.ok()) {  // no more rows, but the entries are still there
        result.unlisted.push_back(std::move(entry.name));
        continue;
      }
      // One filter call serves both the check and the row.
      std::u16string proposal = table.FilterName(entry.name);
      if (renames_only && proposal == entry.name) {
        result.unlisted.push_back(std::move(entry.name));
        continue;
      }
      // Most names encode as they are: the entry's string then becomes the
      // row's, rather than a copy of it.
      std::u16string encoded = EncodeName(entry.name);
      const bool as_is = encoded == entry.name;
      if (as_is) encoded = std::move(entry.name);
      RenameRow row{std::move(encoded), std::move(proposal), entry.kind};
      // A refused row is left as it was.
      result.refusal = rows.Add(std::move(row));
      if (!result.refusal.ok()) result.unlisted.push_back(as_is ? std::move(row.name) : entry.name);
    }
    rows.Sort();
  }
  result.availability = ComputeAvailability(folder, rows.Count(), log);
  return result;
}

GridPosition PositionAfterListing(bool same_folder, GridPosition remembered, int grid_row_count) {
  if (!same_folder) return {};
  // Row 0 is the title row, never a place to stand.
  GridPosition position;
  if (remembered.top_row >= 1 && remembered.top_row < grid_row_count) {
    position.top_row = remembered.top_row;
  }
  if (remembered.current_row >= 1 && remembered.current_row < grid_row_count) {
    position.current_row = remembered.current_row;
  } else if (remembered.current_row >= grid_row_count) {
    position.current_row = std::max(grid_row_count - 1, 1);
  }
  return position;
}

}  // namespace glyphwash
