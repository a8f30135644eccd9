#pragma once

#include <exception>
#include <string_view>
#include <vector>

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

// The message for an exception that stopped a command part way, as in "The
// renaming stopped: ...", followed by `then` (what the user can do now). The
// library's own text ("std::bad_alloc") means nothing to the user.
UserMessage StoppedMessage(const std::exception& stopped, std::u16string_view command,
                           std::u16string_view then);

}  // namespace glyphwash
