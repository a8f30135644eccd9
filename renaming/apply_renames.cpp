#include "renaming/apply_renames.h"

#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "renaming/log_journal.h"
#include "util/encoded_name.h"

namespace glyphwash {

namespace {

constexpr std::u16string_view kRecordedSoFar =
    u"The renames done before are recorded and can be rolled back.";

UserMessage Error(std::u16string text) { return {UserMessage::Icon::Error, std::move(text)}; }

std::vector<UserMessage> Failed(std::u16string_view old_name, std::u16string_view new_name,
                                std::u16string reason) {
  return {
      RenameFailedMessage(std::u16string(old_name), std::u16string(new_name), std::move(reason))};
}

// Renames the changed rows in order until the first failure. The entries of
// the next renames are written ahead, a batch at a time with one write, so
// that no rename can happen that the file lacks; a rename that did not happen
// takes its entry back, and those of the batch after it. Returns the message
// of the failure (none when every row was renamed).
std::vector<UserMessage> RenameRows(const std::u16string& folder, RenameRowStore& rows,
                                    LogJournal& journal, FileSystem& fs, WorkProgress* progress) {
  std::u16string old_name;  // reused for every row: no allocation per row
  std::u16string new_encoded;
  std::vector<std::size_t> batch;  // the rows whose entries are written, in order
  batch.reserve(LogJournal::kBatchSize);
  const std::size_t count = rows.Count();
  const std::size_t total = progress ? ChangedRowCount(rows) : 0;
  std::size_t renamed_so_far = 0;
  std::size_t next = 0;
  while (next < count) {
    // A row whose entry cannot be recorded ends the batch, and the command
    // once the rows before it are renamed.
    std::vector<UserMessage> stopped;
    batch.clear();
    for (; next < count && batch.size() < LogJournal::kBatchSize; ++next) {
      const RenameRowView row = rows.At(next);
      if (!row.IsRename()) continue;
      row.OldNameInto(old_name);
      EncodeNameInto(row.value, new_encoded);
      if (Status staged = journal.Stage(new_encoded, row.name); !staged.ok()) {
        // Names with "/" can take a key an earlier row recorded, since earlier
        // rows may have moved the folders they pass through.
        stopped = staged.code() == StatusCode::Exists
                      ? Failed(old_name, row.value, u"The new name is taken by an earlier row")
                      : std::vector<UserMessage>{Error(std::move(staged).message())};
        break;
      }
      batch.push_back(next);
    }
    if (Status written = journal.Write(); !written.ok()) return {Error(written.message())};
    std::size_t done = 0;  // entries whose renames ran, or may have
    try {
      for (; done < batch.size(); ++done) {
        const std::size_t i = batch[done];
        const RenameRowView row = rows.At(i);
        row.OldNameInto(old_name);
        const std::u16string_view new_name = row.value;  // good until SetName below
        if (progress) {
          if (progress->Stopped()) {
            journal.RetractFrom(done);
            return {ApplyStoppedMessage(renamed_so_far, total)};
          }
          progress->Step(renamed_so_far, total, old_name);
        }
        ++renamed_so_far;
        EncodeNameInto(new_name, new_encoded);
        const Status renamed = fs.RenameInFolder(folder, old_name, new_name);
        if (!renamed.ok()) {
          // A rename that may have happened keeps its entry: Rollback
          // finishes or undoes it, and counts it as back when it never did.
          if (renamed.code() != StatusCode::Uncertain) {
            journal.RetractFrom(done);
            return Failed(old_name, new_name, renamed.message());
          }
          journal.RetractFrom(done + 1);
          std::vector<UserMessage> failed = Failed(old_name, new_name, renamed.message());
          failed.front().advice =
              u"The medium failed while this entry was renamed; it is recorded, so that "
              u"Rollback can put it back.";
          return failed;
        }
        // The row now shows the new name on both sides. The list drops a row
        // it refuses; the rename is recorded all the same.
        if (Status kept = rows.SetName(i, new_encoded); !kept.ok()) {
          journal.RetractFrom(done + 1);
          return {Error(kept.message())};
        }
        // On a slow medium a batch takes long: its records are synced on time.
        if (done % 16 == 15) {
          if (Status synced = journal.SyncIfDue(); !synced.ok()) {
            journal.RetractFrom(done + 1);
            return {Error(synced.message())};
          }
        }
      }
    } catch (...) {
      journal.RetractFrom(done);
      throw;
    }
    journal.Keep();
    if (!stopped.empty()) return stopped;
  }
  if (progress) progress->Step(total, total, {});
  return {};
}

}  // namespace

ApplySession::ApplySession(RenameLogFile& log, FileSystem& fs, std::unique_ptr<FileLock> lock)
    : log_(log), fs_(fs), lock_(std::move(lock)) {}

ApplySession::~ApplySession() = default;

Result<std::unique_ptr<ApplySession>> ApplySession::Start(RenameLogFile& log, FileSystem& fs) {
  Result<std::unique_ptr<FileLock>> hold = log.Acquire(RenameLogFile::kLockWait);
  if (!hold.ok()) return std::move(hold).status();
  return std::unique_ptr<ApplySession>(new ApplySession(log, fs, std::move(hold).value()));
}

std::vector<UserMessage> ApplySession::Apply(const std::u16string& folder, RenameRowStore& rows,
                                             WorkProgress* progress) {
  // The rows were listed before another window or command may have recorded
  // renames here; a second batch would mix with that one.
  if (log_.HasRecord(folder)) return {RecordedSinceListingMessage(folder)};
  if (!journal_) {
    Result<std::unique_ptr<LogJournal>> started = LogJournal::Start(log_, fs_);
    if (!started.ok()) return {Error(started.message())};  // nothing renamed
    journal_ = std::move(started).value();
  }
  if (Status begun = journal_->Begin(folder); !begun.ok()) return {Error(begun.message())};

  std::vector<UserMessage> messages;
  try {
    messages = RenameRows(folder, rows, *journal_, fs_, progress);
  } catch (const std::exception& e) {
    // What was renamed is in the file already; tell the user.
    messages.push_back(StoppedMessage(e, u"renaming", kRecordedSoFar));
  }
  // Should this fail, the file reads the same; Finish saves it whole.
  journal_->EndSection().IgnoreError();
  return messages;
}

std::vector<UserMessage> ApplySession::Finish() {
  std::vector<UserMessage> messages;
  if (!journal_) return messages;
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
      result.messages = (*session)->Apply(folder, rows, progress);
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
