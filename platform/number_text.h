#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glyphwash {

// Numbers as they are written into text: counts in messages, the hex digits
// of the registry file, and the "\xNN" escapes of names in the log and on
// the command line. One home, so the escapes read back what was written.

// The decimal digits of `n`, with "-" when negative.
template <std::integral Number>
std::u16string DecimalText(Number n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// The last `digits` hex digits of `value`, most significant first.
inline void AppendHexDigits(std::uint32_t value, int digits, std::u16string& out,
                            bool upper_case = false) {
  const char16_t* const alphabet = upper_case ? u"0123456789ABCDEF" : u"0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out += alphabet[(value >> shift) & 0xF];
}

// The value of a hex digit of either case; -1 for any other character.
inline int HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The number that hex digits of either case spell, at most eight of them;
// nullopt for any other character, or none.
inline std::optional<std::uint32_t> HexNumber(std::u16string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char16_t c : digits) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

// "\x" and two upper-case hex digits: the unit's low byte.
inline void AppendHexEscape(char16_t unit, std::u16string& out) {
  out += u"\\x";
  AppendHexDigits(unit & 0xFFu, 2, out, true);
}

// The unit that a "\xNN" starting at text[pos] stands for; nullopt when no
// whole escape starts there.
inline std::optional<char16_t> HexEscapeAt(std::u16string_view text, std::size_t pos) {
  if (pos + 3 >= text.size() || text[pos] != u'\\' || text[pos + 1] != u'x') return std::nullopt;
  const int high = HexDigitValue(text[pos + 2]);
  const int low = HexDigitValue(text[pos + 3]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<char16_t>(high * 16 + low);
}

}  // namespace glyphwash
