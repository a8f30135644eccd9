#pragma once

#include <string>

#include "platform/file_system.h"
#include "renaming/command_result.h"
#include "renaming/rename_log_file.h"
#include "util/work_progress.h"

namespace glyphwash {

// Renames every entry of the folder's log record back, in log order, in one
// pass, holding the log file meanwhile and working on the record as the file
// holds it. Undone entries leave the log, and so do entries found back
// already (new name gone, old name present); failures stay, and one
// NotRestoredMessage names each with its reason. A record left empty is
// erased. The log is saved whatever happens.
// The names the list showed are gone, so the availability is that of a folder
// not listed yet; the caller lists the folder again.
// `progress`, when given, hears of each entry before it goes back, and can
// stop the pass before the next one: the entries not reached stay recorded.
CommandResult RollbackRenames(const std::u16string& folder, RenameLogFile& log, FileSystem& fs,
                              WorkProgress* progress = nullptr);

}  // namespace glyphwash
