#pragma once

#include <vector>

#include "renamelist/listing.h"
#include "util/user_message.h"

namespace glyphwash {

// What a command leaves behind for the window: the availability to set and
// the messages to show, in order. A command's failures are messages, not a
// Status: a batch can fail on some entries and still have done the rest.
struct CommandResult {
  Availability availability;
  std::vector<UserMessage> messages;
};

}  // namespace glyphwash
