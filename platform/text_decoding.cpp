/*
 * Turns a text file's raw bytes into UTF-16 and cuts the result into lines. DecodeText tries the
 * byte-order marks first, then asks whether the whole input is valid UTF-8, and comes last to
 * Windows-1252, which has a character for each byte and so cannot fail. SplitLines expects text
 * that is already decoded, since it looks for breaks and NUL among UTF-16 units.
 */
#include "platform/text_decoding.h"

#include <array>

#include "platform/name_codec.h"
#include "platform/utf8_sequence.h"

namespace glyphwash {

namespace {

// Windows-1252 at 0x80..0x9F; its five unassigned bytes map to the C1
// controls of the same value, as the system's own conversion does.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool StartsWith(std::string_view bytes, std::string_view prefix) {
  // substr clamps the length, so input shorter than the prefix compares unequal instead of reading
  // past its end.
  return bytes.substr(0, prefix.size()) == prefix;
}

// A trailing odd byte is not a code unit and is dropped.
std::u16string DecodeUtf16(std::string_view bytes, bool big_endian) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  // Written as i + 1 < size because size() - 1 would wrap around on empty input.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    text.push_back(
        static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first));
  }
  return text;
}

}  // namespace

std::u16string DecodeText(std::string_view bytes) {
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return NameFromBytes(bytes.substr(3));
  if (StartsWith(bytes, "\xFF\xFE")) return DecodeUtf16(bytes.substr(2), false);
  if (StartsWith(bytes, "\xFE\xFF")) return DecodeUtf16(bytes.substr(2), true);
  if (IsValidUtf8(bytes)) return NameFromBytes(bytes);
  return DecodeWindows1252(bytes);
}

bool IsValidUtf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t length = Utf8SequenceLength(bytes, pos);
    // Zero must end the loop here: added to pos, it would never advance.
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::u16string DecodeWindows1252(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (const char byte : bytes) {
    // A plain char may be signed; 0x80 must arrive as 128 for the range test and the table index
    // to work.
    const auto value = static_cast<unsigned char>(byte);
    text.push_back(value >= 0x80 && value <= 0x9F ? kWindows1252High[value - 0x80] : value);
  }
  return text;
}

std::vector<std::u16string> SplitLines(std::u16string_view text) {
  text = text.substr(0, text.find(u'\0'));
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    // CR LF counts as one break, so "a\r\r\nb" gives "a", "" and "b".
    if (text[end] == u'\r' && start < text.size() && text[start] == u'\n') ++start;
  }
  return lines;
}

}  // namespace glyphwash
