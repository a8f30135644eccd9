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

// Renames the changed rows in order until the first failure, and returns its
// message (none when every row was renamed). Each entry is in the file before
// its rename starts, so no rename can happen that the log lacks.
std::vector<UserMessage> RenameRows(const std::u16string& folder, RenameRowStore& rows,
                                    LogJournal& journal, FileSystem& fs) {
  std::u16string old_name;  // reused for every row: no allocation per row
  std::u16string new_encoded;
  const std::size_t count = rows.Count();
  for (std::size_t i = 0; i < count; ++i) {
    const RenameRowView row = rows.At(i);
    DecodeNameInto(row.name, old_name);
    const std::u16string_view new_name = row.value;
    if (old_name == new_name) continue;
    EncodeNameInto(new_name, new_encoded);
    if (Status recorded = journal.Record(new_encoded, row.name); !recorded.ok()) {
      // Names with "/" can take a key an earlier row recorded, since earlier
      // rows may have moved the folders they pass through.
      if (recorded.code() == StatusCode::Exists) {
        return {RenameFailedMessage(old_name, std::u16string(new_name),
                                    u"The new name is taken by an earlier row")};
      }
      return {Error(std::move(recorded).message())};
    }
    Status renamed;
    try {
      renamed = fs.RenameInFolder(folder, old_name, new_name);
    } catch (...) {
      journal.Retract();
      throw;
    }
    if (!renamed.ok()) {
      journal.Retract();
      return {RenameFailedMessage(old_name, std::u16string(new_name),
                                  std::move(renamed).message())};
    }
    // The row now shows the new name on both sides. The list drops a row it
    // refuses; the rename is recorded all the same.
    if (Status kept = rows.SetName(i, new_encoded); !kept.ok()) return {Error(kept.message())};
  }
  return {};
}

// Runs the batch while the log is held; the messages to show.
std::vector<UserMessage> ApplyHeld(const std::u16string& folder, RenameRowStore& rows,
                                   RenameLogFile& log, FileSystem& fs) {
  // The rows were listed before another window or command may have recorded
  // renames here; a second batch would mix with that one.
  if (log.HasRecord(folder)) {
    return {RecordedSinceListingMessage(folder)};
  }
  Result<std::unique_ptr<LogJournal>> journal = LogJournal::Start(log, fs, folder);
  if (!journal.ok()) return {Error(std::move(journal).status().message())};  // nothing renamed

  std::vector<UserMessage> messages;
  try {
    messages = RenameRows(folder, rows, **journal, fs);
  } catch (const std::exception& e) {
    // What was renamed is in the file already; tell the user.
    messages.push_back(StoppedMessage(e, u"renaming", kRecordedSoFar));
  }
  // The whole file once more, as a save writes it. Should that fail, the
  // journal already holds every entry: once synced, nothing is lost.
  if (Status saved = log.Save(); !saved.ok()) {
    if (!(*journal)->Sync().ok()) messages.push_back(Error(std::move(saved).message()));
  }
  return messages;
}

}  // namespace

CommandResult ApplyRenames(const std::u16string& folder, RenameRowStore& rows, RenameLogFile& log,
                           FileSystem& fs) {
  CommandResult result;
  // An empty path would put the entries under "/".
  if (!folder.empty()) {
    const Result<std::unique_ptr<FileLock>> hold = log.Acquire(RenameLogFile::kLockWait);
    if (hold.ok()) {
      result.messages = ApplyHeld(folder, rows, log, fs);
    } else {
      result.messages.push_back(LockFailedMessage(hold.status(), log.Path()));
    }
  }
  result.availability = ComputeAvailability(folder, rows.Count(), log.HasRecord(folder));
  return result;
}

}  // namespace glyphwash
