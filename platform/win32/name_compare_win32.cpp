#include <windows.h>

#include "platform/name_compare.h"

namespace glyphwash {

namespace {

// The invariant locale's simple case mapping, one UTF-16 unit for one, as
// the file system upper-cases names to compare them (CompareStringOrdinal
// with ignore-case agrees). Never the user's locale, so the results do not
// change with it.
std::u16string MapCase(std::u16string_view text, DWORD flag) {
  if (text.empty()) return {};
  std::u16string out(text.size(), u'\0');
  const int length = static_cast<int>(text.size());
  const int mapped =
      LCMapStringEx(LOCALE_NAME_INVARIANT, flag, reinterpret_cast<const wchar_t*>(text.data()),
                    length, reinterpret_cast<wchar_t*>(out.data()), length, nullptr, nullptr, 0);
  // Case mapping keeps the length; anything else keeps the text as it is.
  return mapped == length ? out : std::u16string(text);
}

}  // namespace

std::u16string LowerCase(std::u16string_view text) { return MapCase(text, LCMAP_LOWERCASE); }

void LowerCaseInto(std::u16string_view text, std::u16string& out) { out = LowerCase(text); }

// Through whole lower-cased copies: the system maps a string at a time.
int CompareNamesIgnoringCase(std::u16string_view a, std::u16string_view b) {
  const int order = LowerCase(a).compare(LowerCase(b));
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

std::u16string NameKey(std::u16string_view name, NameComparison comparison) {
  if (comparison == NameComparison::Exact) return std::u16string(name);
  return MapCase(name, LCMAP_UPPERCASE);
}

// Through the key, so that a map of keys and a comparison never disagree.
bool NamesEqual(std::u16string_view a, std::u16string_view b, NameComparison comparison) {
  if (comparison == NameComparison::Exact) return a == b;
  return a.size() == b.size() && NameKey(a, comparison) == NameKey(b, comparison);
}

}  // namespace glyphwash
