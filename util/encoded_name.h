#pragma once

#include <string>
#include <string_view>

namespace glyphwash {

// Rows and the log keep names in encoded form because "=" separates name from
// value in both: "=" is stored as ":". Linux names may contain ":" and "\",
// so those are escaped ("\:" and "\\") and decoding stays exact. Characters
// the log could not carry faithfully are escaped as "\x" + two hex digits:
// control characters anywhere, a space at either end (the log trims lines),
// and a leading "[" or ";" (a heading or comment when a line starts with it).
// A name with none of these encodes as plain "=" -> ":". "/" is left alone.
std::u16string EncodeName(std::u16string_view name);
std::u16string DecodeName(std::u16string_view encoded);

// The path of an entry: the folder, the path delimiter ("/", on Windows "\")
// unless the folder already ends with one, and the name.
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name);

}  // namespace glyphwash
