// The table shipped beside the program, loaded as the program loads it.

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renamelist/subst_table.h"

namespace glyphwash {
namespace {

// The table is built on the first call and shared by the tests that run in this process, so the
// file is read once. A load failure is reported in whichever test calls first; later callers get
// whatever was loaded, without a second report.
const SubstTable& DefaultTable() {
  static const SubstTable table = [] {
    RealFileSystem fs;
    const std::u16string path = NameFromBytes(GLYPHWASH_DEFAULT_TABLE);
    SubstTable loaded;
    // ADD_FAILURE records the problem and carries on. The fatal ASSERT macros can't stand here,
    // since they return nothing and this lambda has to return a table.
    if (!fs.Exists(path)) ADD_FAILURE() << "missing " << GLYPHWASH_DEFAULT_TABLE;
    if (const Status loaded_table = LoadSubstTable(fs, path, loaded); !loaded_table.ok()) {
      ADD_FAILURE() << NameToBytes(loaded_table.message());
    }
    return loaded;
  }();
  return table;
}

// Takes the getter of the ICU normalizer rather than the normalizer itself, so that the decomposed
// and composed forms share one conversion and one status check.
std::u16string Normalize(const icu::Normalizer2* (*instance)(UErrorCode&),
                         std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = instance(status);
  const icu::UnicodeString result = normalizer->normalize(
      icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())), status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  // The length is passed because ICU doesn't promise a NUL after getBuffer(), and the text is
  // copied because the buffer goes away with `result`.
  return std::u16string(result.getBuffer(), static_cast<std::size_t>(result.length()));
}

// How macOS stores names: every letter that decomposes, decomposed.
std::u16string Decomposed(std::u16string_view text) {
  return Normalize(&icu::Normalizer2::getNFDInstance, text);
}

// Used to check the test data: a name that is already composed comes back unchanged.
std::u16string Composed(std::u16string_view text) {
  return Normalize(&icu::Normalizer2::getNFCInstance, text);
}

// Labels a failure with its code point, padded to at least four digits: 0xE9 gives "U+00E9". Even
// eight hex digits need only 11 of the 16 bytes, NUL included.
std::string Hex(char32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
  return text;
}

// Guards the tests that loop over the table's lines: with no lines they would pass without
// checking anything.
TEST(DefaultTable, IsLoaded) { EXPECT_FALSE(DefaultTable().Lines().empty()); }

// One file name and the plain name it must become. The label ends up in the test's name, so it
// must be unique and hold only ASCII letters, digits or underscores.
struct NameCase {
  const char* label;
  std::u16string name;  // written composed
  std::u16string expected;
};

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

// A new case needs a composed name, or the test's first assertion stops it. One character may
// become several: "Œ" gives "OE" and "Þ" gives "TH", so "Þórður" ends as "THordur". Typeset
// ligatures such as "ﬁ" have no canonical decomposition, so ICU's two forms leave them alone and
// only the table can spell them out. The last two cases hold plain ASCII and catch a rule that
// changes characters it should leave.
INSTANTIATE_TEST_SUITE_P(
    Names, DefaultTableNameTest,
    ::testing::Values(
        NameCase{"French", u"Élève à l'école.txt", u"Eleve a l'ecole.txt"},
        NameCase{"FrenchDiaeresis", u"Noël", u"Noel"},
        NameCase{"FrenchCedilla", u"Français", u"Francais"},
        NameCase{"FrenchLigature", u"cœur", u"coeur"},
        NameCase{"FrenchCapitalLigature", u"Œuvre", u"OEuvre"},
        NameCase{"GermanSharpS", u"Straße", u"Strasse"},
        NameCase{"GermanUmlautAndSharpS", u"Größe", u"Grosse"},
        NameCase{"GermanCapitalUmlaut", u"Ärger", u"Arger"},
        NameCase{"GermanCapitalUmlautAndSharpS", u"Übermaß", u"Ubermass"},
        NameCase{"GermanCapitalSharpS", u"GROẞE", u"GROSSE"},
        NameCase{"PolishCity", u"Łódź", u"Lodz"},
        NameCase{"PolishPangram", u"Zażółć gęślą jaźń", u"Zazolc gesla jazn"},
        NameCase{"CzechPangram", u"Příliš žluťoučký kůň úpěl ďábelské ódy",
                 u"Prilis zlutoucky kun upel dabelske ody"},
        NameCase{"Vietnamese", u"Tiếng Việt", u"Tieng Viet"},
        NameCase{"VietnameseStackedMarks", u"Nguyễn", u"Nguyen"},
        NameCase{"VietnameseHorn", u"Phở", u"Pho"},
        NameCase{"VietnameseDStroke", u"Đà Nẵng", u"Da Nang"},
        NameCase{"IcelandicThornEth", u"Þórður", u"THordur"},
        NameCase{"IcelandicEth", u"Guðrún", u"Gudrun"}, NameCase{"IcelandicAsh", u"Ægir", u"AEgir"},
        NameCase{"DanishAshAndStroke", u"Ærø", u"AEro"},
        NameCase{"DanishCapitalStroke", u"Øresund", u"Oresund"},
        NameCase{"SwedishRing", u"Åland", u"Aland"},
        NameCase{"DanishStroke", u"smørrebrød", u"smorrebrod"},
        NameCase{"Spanish", u"Ñandú", u"Nandu"}, NameCase{"Portuguese", u"São João", u"Sao Joao"},
        NameCase{"RomanianCommaBelow", u"Timișoara Ștefan", u"Timisoara Stefan"},
        NameCase{"TurkishDottedAndDotless", u"İstanbul Ağrı", u"Istanbul Agri"},
        NameCase{"DutchLigature", u"Ĳsselmeer", u"IJsselmeer"},
        NameCase{"MalteseHStroke", u"Ħamrun", u"Hamrun"},
        // Small letters whose capitals the table maps, and open e, open o, schwa.
        NameCase{"HausaHookedB", u"ɓarawo", u"barawo"},
        NameCase{"HausaHookedD", u"ɗan Kano", u"dan Kano"},
        NameCase{"EweTailedD", u"ɖevi", u"devi"}, NameCase{"EweVHook", u"Eʋegbe", u"Evegbe"},
        NameCase{"SindhiGHook", u"ɠaalh", u"gaalh"}, NameCase{"SindhiRetroflexT", u"ʈopi", u"topi"},
        NameCase{"FulaLeftHookN", u"ɲaamde", u"naamde"},
        NameCase{"NyakyusaBarredIAndU", u"Ikɨnyakyʉsa", u"Ikinyakyusa"},
        // Saanich writes capitals; the small forms come from a name lowered.
        NameCase{"SaanichLoweredTStroke", u"sⱦáutw̱", u"stautw"},
        NameCase{"AStrokeBothCases", u"Ⱥⱥ", u"Aa"},
        NameCase{"TwiOpenE", u"mɛda wo ase", u"meda wo ase"},
        NameCase{"TwiCapitalOpenE", u"Ɛte sɛn", u"Ete sen"}, NameCase{"TwiOpenO", u"ɔdɔ", u"odo"},
        NameCase{"AkanCapitalOpenO", u"Ɔdomankoma", u"Odomankoma"},
        NameCase{"AzerbaijaniSchwa", u"Azərbaycan", u"Azerbaycan"},
        NameCase{"AzerbaijaniCapitalSchwa", u"Əliyev", u"Eliyev"},
        // Ligatures of typeset text.
        NameCase{"LigatureFi", u"ﬁnal", u"final"}, NameCase{"LigatureFl", u"ﬂow", u"flow"},
        NameCase{"LigatureFf", u"oﬀer", u"offer"}, NameCase{"LigatureFfi", u"oﬃce", u"office"},
        NameCase{"LigatureFfl", u"baﬄe", u"baffle"}, NameCase{"LigatureLongST", u"Feﬅ", u"Fest"},
        NameCase{"LigatureSt", u"ﬆar", u"star"},
        // Typographic punctuation.
        NameCase{"RightSingleQuote", u"l’école", u"l'ecole"},
        NameCase{"LeftAndRightSingleQuote", u"‘Twas", u"'Twas"},
        NameCase{"GermanSingleQuotes", u"‚Gut‘", u"'Gut'"},
        NameCase{"ModifierApostrophe", u"ngʼombe", u"ng'ombe"},
        NameCase{"PrimeAsApostrophe", u"O′Brien", u"O'Brien"},
        NameCase{"EnglishDoubleQuotes", u"The “Best” of", u"The 'Best' of"},
        NameCase{"GermanDoubleQuotes", u"„Faust“", u"'Faust'"},
        NameCase{"Hyphen", u"e‐mail", u"e-mail"},
        NameCase{"NonBreakingHyphen", u"Jean‑Paul", u"Jean-Paul"},
        NameCase{"FigureDash", u"555‒0199", u"555-0199"},
        NameCase{"EnDash", u"1990–2000", u"1990-2000"}, NameCase{"EmDash", u"yes—no", u"yes-no"},
        NameCase{"HorizontalBar", u"―Quote", u"-Quote"},
        NameCase{"NoBreakSpace", u"100\u00a0km", u"100 km"},
        NameCase{"NarrowNoBreakSpace", u"Quoi\u202f?", u"Quoi ?"},
        NameCase{"Ellipsis", u"Wait…", u"Wait..."},
        NameCase{"CatalanMiddleDot", u"col·lecció", u"col.leccio"},
        NameCase{"PlainNameUnchanged", u"Report 2024-03 (final) v2.txt",
                 u"Report 2024-03 (final) v2.txt"},
        NameCase{"EveryPrintableAsciiUnchanged",
                 u" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                 u"abcdefghijklmnopqrstuvwxyz{|}~",
                 u" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                 u"abcdefghijklmnopqrstuvwxyz{|}~"}),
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
