#pragma once

#include <string>

namespace glyphwash {

// A message for the user, shown by the window in a message box. "\r" in the
// text is a line break.
struct UserMessage {
  enum class Icon { Error, Warning };
  Icon icon = Icon::Error;
  std::u16string text;

  friend bool operator==(const UserMessage&, const UserMessage&) = default;
};

}  // namespace glyphwash
