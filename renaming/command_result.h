#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"
#include "renamelist/availability.h"
#include "util/user_message.h"

namespace glyphwash {

// What a command leaves behind for the window: the availability to set and
// the messages to show, in order. A command's failures are messages, not a
// Status: a batch can fail on some entries and still have done the rest.
struct CommandResult {
  Availability availability;
  std::vector<UserMessage> messages;
};

// The work an exception stopped: each has a whole sentence of its own.
enum class StoppedWork { Listing, Check, Renaming, Rollback };

// The message for an exception that stopped a command part way, as in "The
// renaming stopped: ...", with `then` (what the user can do now) as its
// advice. The library's own text ("std::bad_alloc") means nothing to the
// user.
UserMessage StoppedMessage(const std::exception& stopped, StoppedWork work,
                           std::u16string_view then);
// The same for what a command threw on the window's worker thread (anything,
// not only a std::exception), naming the folder it worked on, since the box
// may come when the user looks at another.
UserMessage StoppedMessage(const std::exception_ptr& stopped, StoppedWork work,
                           std::u16string_view then, std::u16string folder);

// The advice after a stopped Apply: what it renamed is recorded.
std::u16string RecordedSoFarText();
// The advice after a stopped Rollback.
std::u16string SavedSoFarText();

// The message for a rename log that could not be taken
// (RenameLogFile::Acquire): in use by another program, or not writable.
UserMessage LockFailedMessage(const Status& failure, const std::u16string& log_path);

}  // namespace glyphwash
