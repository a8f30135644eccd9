#include "renamelist/outside_ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace glyphwash {
namespace {

TEST(OutsideAsciiTest, FindsTheFirstCharacterWhole) {
  const struct {
    std::u16string name;
    std::u16string first;
  } cases[] = {
      {u"", u""},
      {u"Moskva.txt", u""},
      {u"tab\t\x7F~.txt", u""},  // control characters are ASCII too
      {u"a\u00E9\u0436.txt", u"\u00E9"},
      {u"\u0080", u"\u0080"},
      {u"x\U0001F600y", u"\U0001F600"},  // a pair, not its first half
      {u"caf\xDCE9.txt", u"\xDCE9"},     // a byte kept from a name that is not UTF-8
      {std::u16string(u"end") + char16_t(0xD83D), std::u16string(1, char16_t(0xD83D))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirstOutsideAscii(c.name), c.first) << testing::PrintToString(c.name);
  }
  EXPECT_EQ(OutsideAsciiReason(u"\u0436"), u"outside ASCII: \"\u0436\"");
}

}  // namespace
}  // namespace glyphwash
