#include "renaming/apply_renames.h"

#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "renaming/log_journal.h"
#include "util/translation.h"

namespace glyphwash {

namespace {

UserMessage Error(std::u16string text) { return {UserMessage::Icon::Error, std::move(text)}; }

std::vector<UserMessage> Failed(std::u16string_view old_name, std::u16string_view new_name,
                                std::u16string reason) {
  return {
      RenameFailedMessage(std::u16string(old_name), std::u16string(new_name), std::move(reason))};
}

}  // namespace

// A queued folder, from its Queue to its FolderDone.
struct ApplySession::Folder {
  std::u16string path;
  RenameRowStore rows;
  FolderDone done;
  WorkProgress* progress;
  std::function<void()> starting;
  std::size_t total;     // rows to rename
  std::size_t unstaged;  // of them, not staged yet
  std::size_t next = 0;  // the row to stage next
  std::size_t open = 0;  // its entries open in the journal
  std::size_t renamed = 0;
  bool begun = false;                   // its section is begun in the journal
  bool staged = false;                  // staging reached its end, or stopped
  bool started = false;                 // `starting` has run
  bool concluded = false;               // its end is known: `messages`
  std::vector<UserMessage> messages{};  // at its end; for a stop while staging, once
                                        // the rows before are renamed
};

// An open entry of the journal: the row it records.
struct ApplySession::Pending {
  Folder* folder;
  std::size_t row;
};

ApplySession::ApplySession(RenameLogFile& log, FileSystem& fs, std::unique_ptr<FileLock> lock)
    : log_(log), fs_(fs), lock_(std::move(lock)) {}

ApplySession::~ApplySession() = default;

Result<std::unique_ptr<ApplySession>> ApplySession::Start(RenameLogFile& log, FileSystem& fs) {
  Result<std::unique_ptr<FileLock>> hold = log.Acquire(RenameLogFile::kLockWait);
  if (!hold.ok()) return std::move(hold).status();
  return std::unique_ptr<ApplySession>(new ApplySession(log, fs, std::move(hold).value()));
}

void ApplySession::Queue(std::u16string folder, RenameRowStore rows, FolderDone done,
                         WorkProgress* progress, std::function<void()> starting) {
  // The rows were listed before another window or command may have recorded
  // renames here; a second batch would mix with that one.
  if (log_.HasRecord(folder)) {
    done(folder, rows, {RecordedSinceListingMessage(folder)});
    return;
  }
  if (!journal_) {
    Result<std::unique_ptr<LogJournal>> started = LogJournal::Start(log_, fs_);
    if (!started.ok()) {
      done(folder, rows, {Error(started.message())});  // nothing renamed
      return;
    }
    journal_ = std::move(started).value();
  }
  const std::size_t total = ChangedRowCount(rows);
  Folder& queued = folders_.emplace_back(Folder{.path = std::move(folder),
                                                .rows = std::move(rows),
                                                .done = std::move(done),
                                                .progress = progress,
                                                .starting = std::move(starting),
                                                .total = total,
                                                .unstaged = total});
  queued.staged = total == 0;
  waiting_ += total;
  Pump(false);
}

void ApplySession::Flush() {
  if (journal_) Pump(true);
}

void ApplySession::SetUnstaged(Folder& folder, std::size_t unstaged) {
  waiting_ = waiting_ - folder.unstaged + unstaged;
  folder.unstaged = unstaged;
}

// Renames the queued rows, a durable batch at a time, while the journal makes
// the next batch durable. Short of `all`, it goes on only while a whole next
// batch waits, so that later folders fill it; a commit in hand is waited for
// only when its renames are due, so its sync also overlaps the caller's
// listing of the folders that follow.
void ApplySession::Pump(bool all) {
  while (all || waiting_ >= LogJournal::kBatchSize) {
    ConcludeFinished();
    if (journal_->Committing()) {
      CommitStaged();
    } else if (journal_->Durable() == 0) {
      StageBatch();
      if (journal_->Staged() == 0) break;
      journal_->Commit();
    } else {
      StageBatch();
      journal_->Commit();
      RenameDurable();
    }
  }
  ConcludeFinished();
}

// Stages the next batch's entries, from the queued folders in order.
void ApplySession::StageBatch() {
  std::u16string old_name;  // reused for every row: no allocation per row
  for (Folder& folder : folders_) {
    if (journal_->Staged() >= LogJournal::kBatchSize) return;
    if (folder.staged) continue;
    if (!folder.begun) {
      // A section without lines makes way by a rewrite of the file, which
      // waits until nothing is open.
      if (log_.HasSection(folder.path) && journal_->Open() > 0) return;
      if (Status begun = journal_->Begin(folder.path); !begun.ok()) {
        folder.messages = {Error(std::move(begun).message())};
        folder.staged = true;
        SetUnstaged(folder, 0);
        continue;
      }
      folder.begun = true;
    }
    const std::size_t count = folder.rows.Count();
    for (; folder.next < count && journal_->Staged() < LogJournal::kBatchSize; ++folder.next) {
      const RenameRowView row = folder.rows.At(folder.next);
      if (!row.IsRename()) continue;
      row.OldNameInto(old_name);
      if (Status staged = journal_->Stage({row.value, old_name}); !staged.ok()) {
        // A row whose entry cannot be recorded ends the folder's batch once
        // the rows before it are renamed. Names with "/" can take a key an
        // earlier row recorded, since earlier rows may have moved the
        // folders they pass through.
        folder.messages =
            staged.code() == StatusCode::Exists
                // TRANSLATORS: why Apply did not rename an entry: a row above took the same new
                // name.
                ? Failed(old_name, row.value, Tr("The new name is taken by an earlier row"))
                : std::vector<UserMessage>{Error(std::move(staged).message())};
        folder.staged = true;
        SetUnstaged(folder, 0);
        break;
      }
      pending_.push_back({&folder, folder.next});
      ++folder.open;
      SetUnstaged(folder, folder.unstaged - 1);
    }
    if (folder.next == count) folder.staged = true;
  }
}

// Waits for the commit in hand. When it failed, its entries are taken back:
// the folder of its first entry ends with the error, and the folders after
// it are staged again.
void ApplySession::CommitStaged() {
  const std::size_t kept = journal_->Durable();
  const Status durable = journal_->WaitDurable();
  if (durable.ok()) return;
  Folder& failed = *pending_[kept].folder;
  pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(kept), pending_.end());
  Conclude(failed, {Error(durable.message())});
}

// Renames the rows of the durable entries, in order. On a failure the entries
// from it on are taken back, the folder ends with its message, and the
// folders after it are staged again.
void ApplySession::RenameDurable() {
  std::u16string old_name;  // reused for every row: no allocation per row
  const std::size_t count = journal_->Durable();
  std::size_t done = 0;  // entries whose renames ran, or may have
  bool ran = false;      // the rename of entry `done` ran
  // Ends the batch at `folder`'s entry: the renames before `keep` stay.
  auto fail = [&](Folder& folder, std::size_t keep, std::vector<UserMessage> messages) {
    journal_->RetractFrom(keep);
    journal_->Settle(keep);
    pending_.clear();
    Conclude(folder, std::move(messages));
  };
  try {
    for (; done < count; ++done) {
      ran = false;
      Folder& folder = *pending_[done].folder;
      const std::size_t index = pending_[done].row;
      if (folder.progress && folder.progress->Stopped()) {
        return fail(folder, done, {ApplyStoppedMessage(folder.renamed, folder.total)});
      }
      if (!folder.started) {
        folder.started = true;
        if (folder.starting) folder.starting();
      }
      const RenameRowView row = folder.rows.At(index);
      row.OldNameInto(old_name);
      if (folder.progress) folder.progress->Step(folder.renamed, folder.total, old_name);
      const std::u16string_view new_name = row.value;  // good until SetOldName below
      const Status renamed = fs_.RenameInFolder(folder.path, old_name, new_name);
      if (!renamed.ok()) {
        // A rename that may have happened keeps its entry: Rollback
        // finishes or undoes it, and counts it as back when it never did.
        if (renamed.code() != StatusCode::Uncertain) {
          return fail(folder, done, Failed(old_name, new_name, renamed.message()));
        }
        std::vector<UserMessage> failed = Failed(old_name, new_name, renamed.message());
        failed.front().advice = Tr(
            "The medium failed while this entry was renamed; it is recorded, so that Rollback can "
            "put it back.");
        return fail(folder, done + 1, std::move(failed));
      }
      ran = true;
      ++folder.renamed;
      --folder.open;
      // The row now shows the new name on both sides. The list drops a row
      // it refuses; the rename is recorded all the same.
      if (Status kept = folder.rows.SetOldName(index, new_name); !kept.ok()) {
        return fail(folder, done + 1, {Error(kept.message())});
      }
    }
  } catch (const std::exception& e) {
    // Whatever was renamed is recorded; the folder says so, the rest go on.
    return fail(*pending_[done].folder, ran ? done + 1 : done,
                {StoppedMessage(e, StoppedWork::Renaming, RecordedSoFarText())});
  }
  journal_->Settle(count);
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
}

// The folder's end is known: the folders after it, whose renames have not
// begun, are staged again from their first row.
void ApplySession::Conclude(Folder& folder, std::vector<UserMessage> messages) {
  folder.concluded = true;
  folder.messages = std::move(messages);
  SetUnstaged(folder, 0);
  bool after = false;
  for (Folder& other : folders_) {
    other.open = 0;
    if (after && !other.concluded) {
      other.next = 0;
      other.begun = false;
      other.staged = other.total == 0;
      SetUnstaged(other, other.total);
      other.messages.clear();
    }
    after = after || &other == &folder;
  }
  for (const Pending& pending : pending_) ++pending.folder->open;
  ConcludeFinished();
}

// Tells the folders at the front that have ended, in the order queued.
void ApplySession::ConcludeFinished() {
  while (!folders_.empty()) {
    Folder& folder = folders_.front();
    if (!folder.concluded) {
      if (!folder.staged || folder.open > 0) return;
      if (folder.messages.empty() && folder.progress) {
        folder.progress->Step(folder.total, folder.total, {});
      }
    }
    Folder ended = std::move(folder);
    folders_.pop_front();
    ended.done(ended.path, ended.rows, std::move(ended.messages));
  }
}

std::vector<UserMessage> ApplySession::Finish() {
  std::vector<UserMessage> messages;
  if (!journal_) return messages;
  Flush();
  // The file holds what a save would write: a sync makes it durable. Only
  // where an entry could not be cut off is the whole file written again; the
  // journal holds every entry, so once synced, nothing is lost.
  Status finished = journal_->Finish();
  if (journal_->FileMatchesLog()) {
    if (!finished.ok()) messages.push_back(Error(std::move(finished).message()));
  } else if (Status saved = log_.Save(); !saved.ok()) {
    if (!journal_->Sync().ok()) messages.push_back(Error(std::move(saved).message()));
  }
  journal_.reset();
  return messages;
}

CommandResult ApplyRenames(const std::u16string& folder, RenameRowStore& rows, RenameLogFile& log,
                           FileSystem& fs, WorkProgress* progress) {
  CommandResult result;
  // An empty path would put the entries under "/".
  if (!folder.empty()) {
    Result<std::unique_ptr<ApplySession>> session = ApplySession::Start(log, fs);
    if (session.ok()) {
      (*session)->Queue(
          folder, std::move(rows),
          [&](const std::u16string&, RenameRowStore& applied, std::vector<UserMessage> messages) {
            rows = std::move(applied);
            result.messages = std::move(messages);
          },
          progress);
      for (UserMessage& message : (*session)->Finish())
        result.messages.push_back(std::move(message));
    } else {
      result.messages.push_back(LockFailedMessage(session.status(), log.Path()));
    }
  }
  result.availability = ComputeAvailability(folder, rows.Count(), log.HasRecord(folder));
  return result;
}

}  // namespace glyphwash
