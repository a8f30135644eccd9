#pragma once

#include <memory>
#include <string>
#include <vector>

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

// RollbackRenames for many folders under one hold of the log, saving the file
// once, at the end: a whole tree costs what its renames cost. Until then the
// file still holds every record it started with, so a session killed part
// way leaves entries that are back already, which the next Rollback finds
// back and drops without a warning.
class RollbackSession {
 public:
  // Takes the log's lock (waiting as commands do) and reads the file. The
  // failure as LockFailedMessage words it.
  static Result<std::unique_ptr<RollbackSession>> Start(RenameLogFile& log, FileSystem& fs);

  // As RollbackRenames for the folder, without the save; the messages.
  std::vector<UserMessage> Rollback(const std::u16string& folder,
                                    WorkProgress* progress = nullptr);
  // Saves the log; the messages to show. The lock goes with the session.
  std::vector<UserMessage> Finish();

 private:
  RollbackSession(RenameLogFile& log, FileSystem& fs, std::unique_ptr<FileLock> lock)
      : log_(log), fs_(fs), lock_(std::move(lock)) {}

  RenameLogFile& log_;
  FileSystem& fs_;
  std::unique_ptr<FileLock> lock_;
};

}  // namespace glyphwash
