#include "renaming/move_record.h"

#include <set>

#include "platform/path_syntax.h"
#include "renaming/command_result.h"
#include "util/translation.h"

namespace glyphwash {

bool HoldsRecordedNames(const RenameLogFile& log, const std::u16string& recorded,
                        const std::u16string& folder, FileSystem& fs) {
  for (const LogEntry& entry : log.ReadRecord(recorded)) {
    if (entry.is_rename && fs.Exists(JoinPath(folder, entry.new_name))) return true;
  }
  return false;
}

std::vector<std::u16string> MissingRecords(const RenameLogFile& log, FileSystem& fs) {
  std::vector<std::u16string> missing;
  std::set<std::u16string> seen;
  for (const std::u16string& recorded : log.ListFolders()) {
    if (!seen.insert(recorded).second || !log.HasRecord(recorded)) continue;
    if (!fs.Exists(recorded)) missing.push_back(recorded);
  }
  return missing;
}

std::vector<UserMessage> MoveRecord(const std::u16string& from, const std::u16string& to,
                                    RenameLogFile& log, FileSystem& fs) {
  const auto error = [](std::u16string text, std::u16string advice = {}) {
    UserMessage message{UserMessage::Icon::Error, std::move(text)};
    message.advice = std::move(advice);
    return std::vector<UserMessage>{std::move(message)};
  };
  if (from.empty() || to.empty()) return error(Tr("No folder given"));
  const Result<std::unique_ptr<FileLock>> hold = log.Acquire(RenameLogFile::kLockWait);
  if (!hold.ok()) return {LockFailedMessage(hold.status(), log.Path())};
  // TRANSLATORS: %1 is a folder's path.
  if (!log.HasRecord(from)) return error(Filled(Tr("No renames are recorded for %1"), {from}));
  if (log.HasRecord(to)) {
    // TRANSLATORS: %1 is a folder's path.
    return error(Filled(Tr("Renames are recorded for %1 already."), {to}),
                 Tr("Roll them back or delete their record first."));
  }
  if (!HoldsRecordedNames(log, from, to, fs)) {
    // TRANSLATORS: %1 is the folder the record names, %2 the folder it was to move to.
    return error(Filled(Tr("None of the names recorded for %1 is in %2."), {from, to}),
                 Tr("The record is not this folder's; it stays where it is."));
  }
  log.RenameRecord(from, to);
  if (Status saved = log.Save(); !saved.ok()) {
    log.RenameRecord(to, from);  // memory keeps what the file holds
    return error(std::move(saved).message());
  }
  return {};
}

}  // namespace glyphwash
