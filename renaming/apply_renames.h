#pragma once

#include <string>

#include "platform/file_system.h"
#include "renamelist/rename_rows.h"
#include "renaming/command_result.h"
#include "renaming/rename_log_file.h"
#include "util/work_progress.h"

namespace glyphwash {

// Renames every row whose new name differs from its old name, in list order,
// inside `folder`, holding the log file meanwhile. Each entry is written to the
// file before its rename, and its row then shows the new name on both sides.
// The first failed rename stops the batch with its RenameFailedMessage.
// Nothing is renamed when the log cannot be written, or when the file shows
// a record for the folder that the listing did not (another window applied
// meanwhile).
// `progress`, when given, hears of each rename before it runs, and can stop
// the batch before its next rename: what was renamed stays recorded, and
// the message says how much that was.
CommandResult ApplyRenames(const std::u16string& folder, RenameRowStore& rows, RenameLogFile& log,
                           FileSystem& fs, WorkProgress* progress = nullptr);

}  // namespace glyphwash
