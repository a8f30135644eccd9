#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace glyphwash {

// Decodes a text file by its byte-order mark (UTF-8, UTF-16 LE, UTF-16 BE; the
// mark is not part of the text). Without one: UTF-8 when the bytes are valid
// UTF-8, else Windows-1252 -- never the process locale.
std::u16string DecodeText(std::string_view bytes);

bool IsValidUtf8(std::string_view bytes);
std::u16string DecodeWindows1252(std::string_view bytes);

// Lines end at CR LF, a lone CR or a lone LF; a NUL ends the text. A final
// line without a line break is a line; an empty text has no lines.
std::vector<std::u16string> SplitLines(std::u16string_view text);

}  // namespace glyphwash
