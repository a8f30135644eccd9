#pragma once

#include <cstddef>
#include <string_view>

namespace glyphwash {

// Length (1 to 4) of the well-formed UTF-8 sequence that starts at `pos`, or
// 0 when the byte there does not start one: overlong forms, encoded
// surrogates, code points above U+10FFFF, stray continuation bytes and
// truncated sequences are all ill-formed.
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t pos);

}  // namespace glyphwash
