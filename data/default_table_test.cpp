// The table shipped beside the program, loaded as the program loads it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/latin_names.h"
#include "data/table_test_helpers.h"
#include "platform/name_codec.h"
#include "renamelist/subst_table.h"

namespace glyphwash {
namespace {

const SubstTable& DefaultTable() {
  static const SubstTable table = LoadShippedTable(GLYPHWASH_DEFAULT_TABLE);
  return table;
}

// Guards the tests that loop over the table's lines: with no lines they would pass without
// checking anything.
TEST(DefaultTable, IsLoaded) { EXPECT_FALSE(DefaultTable().Lines().empty()); }

class DefaultTableNameTest : public ::testing::TestWithParam<NameCase> {};

// Each name goes through four checks: composed and decomposed, by the table's own filter and by
// the plain scan. "Noël" is 4 units composed and 5 decomposed (e, then U+0308), and both must give
// "Noel". A letter without a decomposition, such as "ø", is the same in both inputs, so the table
// needs a rule for the letter itself.
TEST_P(DefaultTableNameTest, ComposedAndDecomposedBecomePlain) {
  const NameCase& c = GetParam();
  // Stops a case whose name was typed decomposed. Without this, both inputs could be the same text
  // and the composed letter would go untested.
  ASSERT_EQ(Composed(c.name), c.name);
  const std::u16string decomposed = Decomposed(c.name);
  const SubstTable& table = DefaultTable();
  EXPECT_EQ(table.FilterName(c.name), c.expected);
  EXPECT_EQ(table.FilterName(decomposed), c.expected);
  // The file's own line order, read one line after another, says the same.
  EXPECT_EQ(FilterNameByScan(table.Lines(), c.name), c.expected);
  EXPECT_EQ(FilterNameByScan(table.Lines(), decomposed), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Names, DefaultTableNameTest, ::testing::ValuesIn(kLatinNames),
                         [](const auto& info) { return std::string(info.param.label); });

// Checked against ICU's decompositions, independent of the script's: a letter
// and its decomposed form end the same, and one that decomposes to an ASCII
// letter plus marks becomes that letter.
TEST(DefaultTable, EveryLatinLetterEndsLikeItsDecomposedForm) {
  const SubstTable& table = DefaultTable();
  // First and last code point of each range, both included. All lie below U+10000, so one UTF-16
  // unit holds any of them and the cast below loses nothing. Signs among the letters, such as
  // U+00D7, don't decompose and pass the first check trivially.
  const char32_t blocks[][2] = {
      {0x00C0, 0x00FF}, {0x0100, 0x017F}, {0x0180, 0x024F}, {0x1E00, 0x1EFF}};
  for (const auto& block : blocks) {
    for (char32_t code = block[0]; code <= block[1]; ++code) {
      const std::u16string letter(1, static_cast<char16_t>(code));
      const std::u16string decomposed = Decomposed(letter);
      const std::u16string plain = table.FilterName(letter);
      EXPECT_EQ(table.FilterName(decomposed), plain) << Hex(code);
      // Only a character that decomposes to an ASCII base has a known plain form. U+1EBF becomes
      // "e", U+0302, U+0301 and must end as "e". U+01FD becomes "æ" and U+0301; its base isn't
      // ASCII, so only the comparison above applies.
      if (decomposed != letter && decomposed[0] < 0x80) {
        EXPECT_EQ(plain, decomposed.substr(0, 1)) << Hex(code);
      }
    }
  }
}

// Whatever the table holds, it never writes a character that would move an
// entry ("/", "\\"), that file systems refuse ('"', control characters) or
// that the table's own format would misread ("=").
TEST(DefaultTable, NoReplacementHoldsARefusedCharacter) {
  for (const std::u16string& line : DefaultTable().Lines()) {
    const std::size_t separator = line.find(u'=');
    if (separator == std::u16string::npos) continue;  // inert
    // What the table writes stands before the first "="; the rest of the line isn't checked here.
    // An empty replacement has no units to test and passes.
    const std::u16string replacement = line.substr(0, separator);
    for (const char16_t unit : replacement) {
      // Covers U+0000 to U+001F, and U+007F to U+009F. U+00A0 is the first unit above them that
      // isn't counted as a control character.
      const bool control = unit < 0x20 || (unit >= 0x7F && unit < 0xA0);
      EXPECT_FALSE(control ||
                   std::u16string_view(u"/\\\"=").find(unit) != std::u16string_view::npos)
          << Hex(unit) << " in " << NameToBytes(line);
    }
  }
}

// Walks the 112 code points from U+0300 to U+036F. The letters on both sides show that the mark
// alone goes and its neighbours stay; the stacked case shows that deletions in a row leave no mark
// behind.
TEST(DefaultTable, DeletesEveryCombiningMark) {
  const SubstTable& table = DefaultTable();
  for (char32_t code = 0x0300; code <= 0x036F; ++code) {
    const std::u16string name = u"x" + std::u16string(1, static_cast<char16_t>(code)) + u"y";
    EXPECT_EQ(table.FilterName(name), u"xy") << Hex(code);
  }
  EXPECT_EQ(table.FilterName(u"a\u0301\u0302\u0303b"), u"ab");  // marks stacked
}

}  // namespace
}  // namespace glyphwash
