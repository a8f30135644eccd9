#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace glyphwash {

// Letter case the way Windows and the media that follow its rules (FAT,
// exFAT, NTFS, SMB shares) map it: each UTF-16 unit by the Unicode simple
// mapping, independent of the process locale. Surrogates are kept, so
// letters beyond the Basic Multilingual Plane keep their case; one rule on
// every system, for names and for the registry's keys alike.

// Lower-case, for orders that ignore case.
std::u16string LowerCase(std::u16string_view text);
// The same into `out`, replacing what it held: one buffer serves a whole
// folder's names.
void LowerCaseInto(std::u16string_view text, std::u16string& out);
// LowerCase of one ASCII unit: within ASCII the mapping changes only A to Z.
constexpr char16_t LowerCaseAscii(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

// The order of names wherever the program lists them (the rename list, the
// folder tree, the log's folders): the lower-cased names by UTF-16 code
// unit, a prefix first. Negative, zero or positive; zero for names that
// differ in case alone.
int CompareNamesIgnoringCase(std::u16string_view a, std::u16string_view b);

// A form of the name that is equal for exactly the names the file system
// treats as the same: the name itself (Exact) or its ordinal case fold.
std::u16string NameKey(std::u16string_view name, NameComparison comparison);

bool NamesEqual(std::u16string_view a, std::u16string_view b, NameComparison comparison);

}  // namespace glyphwash
