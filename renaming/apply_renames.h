#pragma once

#include <memory>
#include <string>
#include <vector>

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

class LogJournal;

// ApplyRenames for many folders under one hold of the log: one lock, one
// journal appending each folder's record in turn, and no rewrite of the
// file per folder -- a whole tree costs what its renames cost.
class ApplySession {
 public:
  // Takes the log's lock (waiting as commands do) and reads the file. The
  // failure as LockFailedMessage words it.
  static Result<std::unique_ptr<ApplySession>> Start(RenameLogFile& log, FileSystem& fs);
  ~ApplySession();

  // As ApplyRenames for the folder; the messages to show.
  std::vector<UserMessage> Apply(const std::u16string& folder, RenameRowStore& rows,
                                 WorkProgress* progress = nullptr);
  // Makes every record durable (or saves the file whole where the journal
  // could not keep it right); the messages to show. The lock goes with the
  // session.
  std::vector<UserMessage> Finish();

 private:
  ApplySession(RenameLogFile& log, FileSystem& fs, std::unique_ptr<FileLock> lock);

  RenameLogFile& log_;
  FileSystem& fs_;
  std::unique_ptr<FileLock> lock_;
  std::unique_ptr<LogJournal> journal_;  // from the first folder with renames on
};

}  // namespace glyphwash
