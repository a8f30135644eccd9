#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/name_compare.h"

namespace glyphwash {
namespace {

constexpr NameComparison kIgnoreCase = NameComparison::CaseInsensitive;

bool SystemSaysEqual(std::u16string_view a, std::u16string_view b) {
  return CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()),
                              static_cast<int>(a.size()),
                              reinterpret_cast<const wchar_t*>(b.data()),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

TEST(Win32NameCompareTest, IgnoresCaseOnlyWhereAsked) {
  EXPECT_TRUE(NamesEqual(u"Café.TXT", u"CAFÉ.txt", kIgnoreCase));
  EXPECT_TRUE(NamesEqual(u"Œuvre Ærø", u"œuvre ærø", kIgnoreCase));
  EXPECT_FALSE(NamesEqual(u"Café.txt", u"Cafe.txt", kIgnoreCase));
  EXPECT_FALSE(NamesEqual(u"straße", u"STRASSE", kIgnoreCase));  // one unit for one
  EXPECT_FALSE(NamesEqual(u"Café", u"café", NameComparison::Exact));
  EXPECT_EQ(LowerCase(u"ÀÉÎÕÜ Ý_Z"), u"àéîõü ý_z");
}

// The key agrees with the system's own ordinal comparison that ignores case,
// for every unit of the Basic Multilingual Plane against its key and against
// its neighbours at the distances case pairs have in Unicode.
TEST(Win32NameCompareTest, KeysAgreeWithTheSystemsComparison) {
  int checked = 0;
  for (char32_t unit = 1; unit < 0x10000; ++unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    const std::u16string name(1, static_cast<char16_t>(unit));
    const std::u16string key = NameKey(name, kIgnoreCase);
    ASSERT_EQ(key.size(), 1u);
    ASSERT_TRUE(SystemSaysEqual(name, key)) << std::hex << static_cast<unsigned>(unit);
    for (const char32_t distance :
         {1u, 8u, 16u, 26u, 32u, 48u, 74u, 80u, 86u, 100u, 112u, 128u, 7264u, 10815u, 42308u}) {
      const char32_t other = unit + distance;
      if (other >= 0x10000 || (other >= 0xD800 && other <= 0xDFFF)) continue;
      const std::u16string other_name(1, static_cast<char16_t>(other));
      ASSERT_EQ(NamesEqual(name, other_name, kIgnoreCase), SystemSaysEqual(name, other_name))
          << std::hex << static_cast<unsigned>(unit) << " " << static_cast<unsigned>(other);
      ++checked;
    }
  }
  EXPECT_GT(checked, 500000);
}

}  // namespace
}  // namespace glyphwash
