#pragma once

#include <string>
#include <string_view>

namespace glyphwash {

// File names are bytes on Linux and UTF-16 in the core. Valid UTF-8 maps to
// its UTF-16 form; every other byte b becomes the lone surrogate U+DC00 + b
// (b >= 0x80) and maps back to the same byte, so any byte string survives
// bytes -> UTF-16 -> bytes exactly.
std::u16string NameFromBytes(std::string_view bytes);
// The same into `name`, whose room serves name after name.
void NameFromBytesInto(std::string_view bytes, std::u16string& name);
std::string NameToBytes(std::u16string_view name);
// The same, appended to `bytes`: a buffer used again costs no allocation.
void AppendNameBytes(std::u16string_view name, std::string& bytes);

}  // namespace glyphwash
