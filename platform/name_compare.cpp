#include "platform/name_compare.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>

namespace glyphwash {

namespace {

// A case mapping of one UTF-16 unit, the surrogates kept, one unit for one,
// as Windows and the media that follow its rules map case: letters beyond
// the Basic Multilingual Plane, written as pairs, keep their case.
template <typename Map>
struct UnitMap {
  static char16_t Unit(char16_t unit) {
    if (unit < 0x80) return Map::Ascii(unit);  // the common case, and the same as ICU maps it
    if (U16_IS_SURROGATE(unit)) return unit;
    const UChar32 mapped = Map::CodePoint(unit);
    return U_IS_BMP(mapped) ? static_cast<char16_t>(mapped) : unit;
  }
};

// Every unit of `text` by `Map`.
template <typename Map>
void MapUnits(std::u16string_view text, Map, std::u16string& mapped_text) {
  mapped_text.resize(text.size());
  char16_t* out = mapped_text.data();
  for (const char16_t unit : text) *out++ = Map::Unit(unit);
}

struct ToLower : UnitMap<ToLower> {
  static char16_t Ascii(char16_t c) { return LowerCaseAscii(c); }
  static UChar32 CodePoint(UChar32 c) { return u_tolower(c); }
};

// Windows compares names ordinally ignoring case by upper-casing them.
struct ToUpper : UnitMap<ToUpper> {
  static char16_t Ascii(char16_t c) { return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c; }
  static UChar32 CodePoint(UChar32 c) { return u_toupper(c); }
};

}  // namespace

int CompareNamesIgnoringCase(std::u16string_view a, std::u16string_view b) {
  // Unit by unit, so that comparing names, as a sort does many times, makes
  // no copies of them.
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (a[i] == b[i]) continue;
    const char16_t lower_a = ToLower::Unit(a[i]);
    const char16_t lower_b = ToLower::Unit(b[i]);
    if (lower_a != lower_b) return lower_a < lower_b ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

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
