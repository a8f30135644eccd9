#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "renaming/rename_log_file.h"
#include "util/user_message.h"

namespace glyphwash {

// Moves the log record of folder `from` to folder `to`, holding the log
// meanwhile: a stick mounted at another path, a share reached by another
// name. Refused, with the reason as the message, when `from` has no record,
// when `to` has one of its own, or when none of the names `from`'s record
// renamed to is in `to` (it would be the record of another folder). The
// messages to show; none when the record moved.
std::vector<UserMessage> MoveRecord(const std::u16string& from, const std::u16string& to,
                                    RenameLogFile& log, FileSystem& fs);

// Whether any name the folder's record renamed to exists in `folder`.
bool HoldsRecordedNames(const RenameLogFile& log, const std::u16string& recorded,
                        const std::u16string& folder, FileSystem& fs);

// The folders with a record that no longer exist: a stick mounted at another
// path since, a share reached by another name. With HoldsRecordedNames, what
// tells the user that a record may be moved.
std::vector<std::u16string> MissingRecords(const RenameLogFile& log, FileSystem& fs);

}  // namespace glyphwash
