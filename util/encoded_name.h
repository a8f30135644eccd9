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
// Whether EncodeName gives the name back unchanged, as it does for almost
// every name: nothing to escape.
bool EncodesAsItIs(std::u16string_view name);
// Whether DecodeName gives the encoded name back unchanged: it holds no ":"
// and no escape.
bool DecodesAsItIs(std::u16string_view encoded);
// The same for the UTF-8 of an encoded name, as a file holds it.
bool DecodesAsItIs(std::string_view encoded_bytes);
// The same into `out`, replacing what it held: a buffer used again for every
// row of a batch costs no allocation.
void EncodeNameInto(std::u16string_view name, std::u16string& out);
void DecodeNameInto(std::u16string_view encoded, std::u16string& out);

// A name as it is printed for a person or a script: every byte that is not
// part of valid UTF-8 (the name codec's U+DC80..U+DCFF), and every byte of a
// control character (U+0000..U+001F, U+007F, U+0080..U+009F), is written
// "\x" + two hex digits, and "\" is doubled; everything else stays. So the
// result holds no control character and no lone surrogate, each "\xNN" is
// a byte of the name on disk, and the name can be told back exactly.
std::u16string EscapeForDisplay(std::u16string_view name);

}  // namespace glyphwash
