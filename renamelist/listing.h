#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/status.h"
#include "renamelist/availability.h"
#include "renamelist/rename_rows.h"
#include "renamelist/subst_table.h"
#include "util/work_progress.h"

namespace glyphwash {

struct ListingResult {
  Availability availability;
  // The row store's refusal, when an entry's name clashed with a row already
  // added; the rows added before it stay.
  Status refusal;
  // The folder's entries that got no row: left out by "Show only renames", or
  // not reached after a refusal. Their names are taken all the same.
  std::vector<std::u16string> unlisted;
  // The user stopped the listing (WorkProgress::Stopped): no rows at all.
  bool stopped = false;
};

// Fills `rows` with the folder's direct entries, old name beside the proposed
// new name, sorted, and works out the availability. A folder that cannot be
// searched gives no rows and no error. With `renames_only`, entries whose
// proposal equals their name are left out. `has_record`: the rename log
// holds a record for the folder. `progress`, when given, hears of each entry
// read and can stop the listing between two entries.
ListingResult ListFolder(const std::u16string& folder, const SubstTable& table, bool renames_only,
                         bool has_record, FileSystem& fs, RenameRowStore& rows,
                         WorkProgress* progress = nullptr);

// ListFolder on the folder's entries as a walk just read them (as
// FileSystem::VisitFolder passes them), without reading the folder again.
ListingResult ListReadFolder(const std::u16string& folder, const std::vector<FolderEntry>& entries,
                             const SubstTable& table, bool renames_only, bool has_record,
                             RenameRowStore& rows);

}  // namespace glyphwash
