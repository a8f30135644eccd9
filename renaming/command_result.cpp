#include "renaming/command_result.h"

#include <new>
#include <string>

namespace glyphwash {

UserMessage StoppedMessage(const std::exception& stopped, std::u16string_view command,
                           std::u16string_view then) {
  std::u16string text = u"The " + std::u16string(command) + u" stopped";
  text += dynamic_cast<const std::bad_alloc*>(&stopped) != nullptr
              ? u": the program ran out of memory."
              : u" on an unexpected error.";
  text += then;
  return {UserMessage::Icon::Error, std::move(text)};
}

}  // namespace glyphwash
