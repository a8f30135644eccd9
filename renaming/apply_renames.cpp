#include "renaming/apply_renames.h"

#include <exception>
#include <utility>

#include "platform/name_codec.h"
#include "util/encoded_name.h"

namespace glyphwash {

namespace {

// Renames the changed rows in order until the first failure; returns its
// message, if any. Every rename that went through is in the log before
// anything else can fail.
std::optional<UserMessage> RenameRows(const std::u16string& folder, RenameRowStore& rows,
                                      RenameLogFile& log, FileSystem& fs) {
  const std::size_t count = rows.Count();
  for (std::size_t i = 0; i < count; ++i) {
    const RenameRow& row = rows.At(i);
    const std::u16string old_name = DecodeName(row.name);
    const std::u16string new_name = row.value;
    if (old_name == new_name) continue;
    std::u16string new_encoded = EncodeName(new_name);
    // A key recorded twice would keep only the later entry: the first renamed
    // entry would lose its way back. Names with "/" can get here, since
    // earlier rows may have moved the folders they pass through.
    if (log.HasEntry(folder, new_encoded) ||
        !fs.Rename(JoinPath(folder, old_name), JoinPath(folder, new_name))) {
      return UserMessage{UserMessage::Icon::Error,
                         u"Error renaming\r" + old_name + u"\rto\r" + new_name};
    }
    const std::u16string old_encoded = row.name;
    const EntryKind kind = row.kind;
    log.WriteEntry(folder, new_encoded, old_encoded);
    // The list drops a row it refuses; the rename is recorded all the same.
    if (auto refusal = rows.Replace(i, RenameRow{std::move(new_encoded), new_name, kind})) {
      return UserMessage{UserMessage::Icon::Error, std::move(*refusal)};
    }
  }
  return std::nullopt;
}

}  // namespace

CommandResult ApplyRenames(const std::u16string& folder, RenameRowStore& rows, RenameLogFile& log,
                           FileSystem& fs) {
  CommandResult result;
  // An empty path would put the entries under "/". A folder that still has a
  // record must be rolled back first: renaming on would mix two batches, and
  // dropping the record would lose the way back.
  if (!folder.empty() && !log.HasRecord(folder)) {
    try {
      if (auto failure = RenameRows(folder, rows, log, fs)) {
        result.messages.push_back(std::move(*failure));
      }
    } catch (const std::exception& e) {
      // What was renamed is in the log; save it and tell the user.
      result.messages.push_back({UserMessage::Icon::Error, NameFromBytes(e.what())});
    }
    if (auto error = log.Save()) result.messages.push_back({UserMessage::Icon::Error, *error});
  }
  result.availability = ComputeAvailability(folder, rows.Count(), log);
  return result;
}

}  // namespace glyphwash
