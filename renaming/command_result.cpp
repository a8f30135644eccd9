#include "renaming/command_result.h"

#include <new>
#include <string>
#include <utility>

namespace glyphwash {

UserMessage StoppedMessage(const std::exception& stopped, std::u16string_view command,
                           std::u16string_view then) {
  std::u16string text = u"The " + std::u16string(command) + u" stopped";
  text += dynamic_cast<const std::bad_alloc*>(&stopped) != nullptr
              ? u": the program ran out of memory."
              : u" on an unexpected error.";
  return {
      .icon = UserMessage::Icon::Error, .text = std::move(text), .advice = std::u16string(then)};
}

UserMessage LockFailedMessage(const Status& failure, const std::u16string& log_path) {
  if (failure.code() == StatusCode::Busy) return LogBusyMessage(log_path);
  return {UserMessage::Icon::Error, failure.message()};
}

}  // namespace glyphwash
