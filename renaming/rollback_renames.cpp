#include "renaming/rollback_renames.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "platform/path_syntax.h"
#include "util/translation.h"

namespace glyphwash {

namespace {

// The entries that stayed, each with why.
using Problems = std::vector<RenameProblem>;

// Renames each logged entry back, in log order, and drops the entries that
// went back. Returns how many entries are left; `stopped` tells when the user
// stopped the pass, leaving the entries not reached.
std::size_t RenameBack(const std::u16string& folder, RenameLogFile& log, FileSystem& fs,
                       Problems& problems, WorkProgress* progress, bool& stopped) {
  const std::vector<LogEntry> entries = log.ReadRecord(folder);
  // Entries that went back, dropped once the renames are done: when none is
  // left the caller erases the record whole, with no lookup per entry.
  std::vector<std::size_t> back;
  back.reserve(entries.size());
  const auto drop_back = [&] {
    for (const std::size_t i : back) log.DeleteEntry(folder, entries[i].new_name);
  };
  try {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const LogEntry& entry = entries[i];
      if (progress && (stopped = progress->Stopped())) break;
      if (!entry.is_rename) {  // hand-written: names nothing to rename
        // TRANSLATORS: why a line of the rename log was not restored: it records no rename.
        problems.push_back({entry.new_name, {}, Tr("Not a rename entry")});
        continue;
      }
      const std::u16string& renamed = entry.new_name;
      const std::u16string& original = entry.old_name;
      if (progress) progress->Step(back.size(), entries.size(), renamed);
      const Status result = fs.RenameInFolder(folder, renamed, original);
      // An entry whose new name is gone and whose old name is there again is
      // back already: a Rollback that was killed got that far, or Apply was
      // killed between recording the entry and renaming. Both names on one
      // file: a rename by link and unlink, Apply's or an earlier Rollback's,
      // was cut off between its steps; dropping the new name finishes it.
      if (result.ok() ||
          (!fs.Exists(JoinPath(folder, renamed)) && fs.Exists(JoinPath(folder, original))) ||
          (result.code() == StatusCode::Exists &&
           fs.DropExtraName(folder, renamed, original).ok())) {
        back.push_back(i);
      } else {
        problems.push_back({renamed, original, result.message()});
      }
    }
  } catch (...) {
    drop_back();
    throw;
  }
  if (progress && !stopped) progress->Step(back.size(), entries.size(), {});
  const std::size_t left = entries.size() - back.size();
  if (left > 0) drop_back();
  return left;
}

}  // namespace

Result<std::unique_ptr<RollbackSession>> RollbackSession::Start(RenameLogFile& log,
                                                                FileSystem& fs) {
  Result<std::unique_ptr<FileLock>> hold = log.Acquire(RenameLogFile::kLockWait);
  if (!hold.ok()) return std::move(hold).status();
  return std::unique_ptr<RollbackSession>(new RollbackSession(log, fs, std::move(hold).value()));
}

std::vector<UserMessage> RollbackSession::Rollback(const std::u16string& folder,
                                                   WorkProgress* progress) {
  std::vector<UserMessage> messages;
  try {
    Problems problems;
    bool stopped = false;
    const std::size_t total = log_.RecordSize(folder);
    const std::size_t left = RenameBack(folder, log_, fs_, problems, progress, stopped);
    if (stopped) messages.push_back(RollbackStoppedMessage(total - left, total));
    if (!problems.empty()) {
      messages.push_back(NotRestoredMessage(std::move(problems)));
    } else if (left == 0) {
      log_.EraseRecord(folder);
    }
  } catch (const std::exception& e) {
    messages.push_back(StoppedMessage(e, StoppedWork::Rollback, SavedSoFarText()));
  }
  return messages;
}

std::vector<UserMessage> RollbackSession::Finish() {
  // Should this fail, the file still lists the entries that went back, and
  // the next Rollback finds them back already.
  if (Status saved = log_.Save(); !saved.ok()) {
    return {{UserMessage::Icon::Error, std::move(saved).message()}};
  }
  return {};
}

CommandResult RollbackRenames(const std::u16string& folder, RenameLogFile& log, FileSystem& fs,
                              WorkProgress* progress) {
  CommandResult result;
  // An empty path would look for its entries under "/".
  if (!folder.empty()) {
    Result<std::unique_ptr<RollbackSession>> session = RollbackSession::Start(log, fs);
    if (session.ok()) {
      result.messages = (*session)->Rollback(folder, progress);
      for (UserMessage& message : (*session)->Finish())
        result.messages.push_back(std::move(message));
    } else {
      result.messages.push_back(LockFailedMessage(session.status(), log.Path()));
    }
  }
  result.availability = ComputeAvailability(folder, 0, log.HasRecord(folder));
  return result;
}

}  // namespace glyphwash
