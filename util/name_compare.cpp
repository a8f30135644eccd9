#include "util/name_compare.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace glyphwash {

namespace {

// Applies `map` to every code point; a surrogate pair is one code point, a
// lone surrogate is kept as it is.
template <typename Map>
void MapCodePoints(std::u16string_view text, Map map, std::u16string& mapped_text) {
  // Sized for the worst case (a unit mapped to a pair) and cut back at the
  // end, so that no unit pays for a capacity check of its own.
  mapped_text.resize(2 * text.size());
  char16_t* out = mapped_text.data();
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size;) {
    const char16_t unit = text[i];
    if (unit < 0x80) {  // ASCII: the common case, and the same as ICU maps it
      *out++ = map.Ascii(unit);
      ++i;
      continue;
    }
    UChar32 code_point = unit;
    if (U16_IS_LEAD(unit) && i + 1 < size && U16_IS_TRAIL(text[i + 1])) {
      code_point = U16_GET_SUPPLEMENTARY(unit, text[i + 1]);
      i += 2;
    } else {
      ++i;
    }
    if (U_IS_SURROGATE(code_point)) {
      *out++ = unit;
      continue;
    }
    const UChar32 mapped = map.CodePoint(code_point);
    if (U_IS_BMP(mapped)) {
      *out++ = static_cast<char16_t>(mapped);
    } else {
      *out++ = static_cast<char16_t>(U16_LEAD(mapped));
      *out++ = static_cast<char16_t>(U16_TRAIL(mapped));
    }
  }
  mapped_text.resize(static_cast<std::size_t>(out - mapped_text.data()));
}

template <typename Map>
std::u16string MapCodePoints(std::u16string_view text, Map map) {
  std::u16string mapped_text;
  MapCodePoints(text, map, mapped_text);
  return mapped_text;
}

struct ToLower {
  static char16_t Ascii(char16_t c) { return LowerCaseAscii(c); }
  static UChar32 CodePoint(UChar32 c) { return u_tolower(c); }
};

// Windows compares names ordinally ignoring case by upper-casing them.
struct ToUpper {
  static char16_t Ascii(char16_t c) { return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c; }
  static UChar32 CodePoint(UChar32 c) { return u_toupper(c); }
};

}  // namespace

std::u16string LowerCase(std::u16string_view text) { return MapCodePoints(text, ToLower{}); }

void LowerCaseInto(std::u16string_view text, std::u16string& out) {
  MapCodePoints(text, ToLower{}, out);
}

std::u16string NameKey(std::u16string_view name, NameComparison comparison) {
  if (comparison == NameComparison::Exact) return std::u16string(name);
  return MapCodePoints(name, ToUpper{});
}

bool NamesEqual(std::u16string_view a, std::u16string_view b, NameComparison comparison) {
  if (comparison == NameComparison::Exact) return a == b;
  return NameKey(a, comparison) == NameKey(b, comparison);
}

}  // namespace glyphwash
