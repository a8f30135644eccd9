#pragma once

#include <string>
#include <string_view>

namespace glyphwash {

// The first character of `name` outside ASCII (a surrogate pair whole, a
// byte kept from a name that is not UTF-8 as its one unit), or empty when
// the name is all ASCII. Where the ASCII table is in use, such a proposal
// is one the table could not transliterate: worth a mark, though Apply
// takes it.
std::u16string FirstOutsideAscii(std::u16string_view name);

// The mark of such a proposal, for a line of its own: `outside ASCII: "ж"`.
std::u16string OutsideAsciiReason(std::u16string_view character);

}  // namespace glyphwash
