#include "platform/name_compare.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace glyphwash {

namespace {

// Applies `map` to every UTF-16 unit outside the surrogates, one unit for
// one, as Windows and the media that follow its rules map case: letters
// beyond the Basic Multilingual Plane, written as pairs, keep their case.
template <typename Map>
void MapUnits(std::u16string_view text, Map map, std::u16string& mapped_text) {
  mapped_text.resize(text.size());
  char16_t* out = mapped_text.data();
  for (const char16_t unit : text) {
    if (unit < 0x80) {  // ASCII: the common case, and the same as ICU maps it
      *out++ = map.Ascii(unit);
    } else if (U16_IS_SURROGATE(unit)) {
      *out++ = unit;
    } else {
      const UChar32 mapped = map.CodePoint(unit);
      *out++ = U_IS_BMP(mapped) ? static_cast<char16_t>(mapped) : unit;
    }
  }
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

std::u16string LowerCase(std::u16string_view text) {
  std::u16string lower;
  MapUnits(text, ToLower{}, lower);
  return lower;
}

void LowerCaseInto(std::u16string_view text, std::u16string& out) {
  MapUnits(text, ToLower{}, out);
}

std::u16string NameKey(std::u16string_view name, NameComparison comparison) {
  if (comparison == NameComparison::Exact) return std::u16string(name);
  std::u16string key;
  MapUnits(name, ToUpper{}, key);
  return key;
}

bool NamesEqual(std::u16string_view a, std::u16string_view b, NameComparison comparison) {
  if (comparison == NameComparison::Exact) return a == b;
  return a.size() == b.size() && NameKey(a, comparison) == NameKey(b, comparison);
}

}  // namespace glyphwash
