#include "renamelist/subst_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/real_file_system.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_folder.h"

namespace glyphwash {
namespace {

struct FilterCase {
  const char* label;
  std::vector<std::u16string> lines;
  std::u16string name;
  std::u16string expected;
};

class FilterNameTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterNameTest, TableAndScanAgree) {
  const FilterCase& c = GetParam();
  EXPECT_EQ(SubstTable(c.lines).FilterName(c.name), c.expected);
  EXPECT_EQ(FilterNameByScan(c.lines, c.name), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterNameTest,
    ::testing::Values(
        FilterCase{"EmptyTable", {}, u"Ábc.txt", u"Ábc.txt"},
        FilterCase{"LinesWithoutEquals", {u"[Section]", u";a", u"", u"abc"}, u"abc[;", u"abc[;"},
        FilterCase{"DiacriticsReplaced", {u"a=áàâ", u"e=é"}, u"Café à là", u"Cafe a la"},
        FilterCase{"FirstMatchWins", {u"x=a", u"y=a"}, u"banana", u"bxnxnx"},
        FilterCase{"DeleteAdjacent", {u"<=xy"}, u"axyyb", u"ab"},
        FilterCase{"DeleteWholeName", {u"<=x"}, u"xxx", u""},
        FilterCase{"Growth", {u"ss=ß"}, u"Straße.txt", u"Strasse.txt"},
        FilterCase{"FilteredAfterGrowth", {u"ss=ß", u"e=é"}, u"Straßé", u"Strasse"},
        FilterCase{"InsertedTextNotExamined", {u"ss=ß", u"t=s"}, u"ß", u"ss"},
        FilterCase{"NoChaining", {u"b=a", u"c=b"}, u"abc", u"bcc"},
        FilterCase{"CaseIsDistinct", {u"a=á"}, u"Á", u"Á"},
        FilterCase{"SpacesAreData", {u"a = á"}, u"x y", u"xa y"},
        FilterCase{"EqualsInCharacterSet", {u"-=="}, u"a=b=", u"a-b-"},
        FilterCase{"EmptyReplacementDeletes", {u"=¨"}, u"a¨¨b", u"ab"},
        FilterCase{"LessThanPrefixIsLiteral", {u"<<=x", u"<a=y"}, u"xy", u"<<<a"},
        FilterCase{"ExtensionFiltered", {u"a=á"}, u"x.á", u"x.a"},
        FilterCase{"SemicolonLineIsActive", {u";=x"}, u"axb", u"a;b"},
        FilterCase{"BracketLineIsActive", {u"[=x"}, u"x", u"["},
        FilterCase{"SurrogatesAreUnits", {u"X=\xD83D"}, u"a\U0001F600", u"aX\xDE00"}),
    [](const auto& info) { return std::string(info.param.label); });

std::u16string RandomText(std::mt19937& rng, int max_length) {
  static const std::u16string kAlphabet = u"ab= <á\xD83D\xDE00ß";
  std::uniform_int_distribution<int> length(0, max_length);
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::u16string text;
  for (int n = length(rng); n > 0; --n) text += kAlphabet[pick(rng)];
  return text;
}

TEST(FilterNameProperty, TableEqualsScanOnRandomTables) {
  std::mt19937 rng(424242);
  std::uniform_int_distribution<int> line_count(0, 6);
  std::uniform_int_distribution<int> percent(0, 99);
  std::u16string reused;
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::u16string> lines;
    for (int n = line_count(rng); n > 0; --n) {
      std::u16string line = RandomText(rng, 6);
      const int kind = percent(rng);
      if (kind < 25)
        line = u"<=" + line;  // deletion
      else if (kind < 40)
        line = u"=" + line;  // empty replacement
      lines.push_back(line);
    }
    if (!lines.empty() && percent(rng) < 20) lines.push_back(lines.front());  // duplicate
    const SubstTable table(lines);
    for (int k = 0; k < 4; ++k) {
      const std::u16string name = RandomText(rng, 12);
      const std::u16string expected = FilterNameByScan(lines, name);
      ASSERT_EQ(table.FilterName(name), expected) << "round " << round;
      table.FilterNameInto(name, reused);  // what an earlier name left there must go
      ASSERT_EQ(reused, expected) << "round " << round;
    }
  }
}

// Around the length at which the result no longer fits the stack buffer.
TEST(FilterNameProperty, LongNamesAgreeWithScan) {
  const std::vector<std::u16string> lines = {u"ss=ß", u"<=x", u"e=é"};
  const SubstTable table(lines);
  for (const std::size_t length : {511u, 512u, 513u, 4000u}) {
    std::u16string name;
    for (std::size_t i = 0; i < length; ++i) name += u"ßéxa"[i % 4];
    EXPECT_EQ(table.FilterName(name), FilterNameByScan(lines, name)) << length;
    const std::u16string all_grow(length, u'ß');
    EXPECT_EQ(table.FilterName(all_grow), std::u16string(2 * length, u's')) << length;
  }
}

TEST(SubstTable, DefaultTableKeepsNames) { EXPECT_EQ(SubstTable().FilterName(u"Ñandú"), u"Ñandú"); }

struct PathCase {
  const char* label;
  std::u16string executable;
  std::u16string table;
};

class SubstTablePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(SubstTablePathTest, ChangesTheExtension) {
  EXPECT_EQ(SubstTablePath(GetParam().executable), GetParam().table);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubstTablePathTest,
    ::testing::Values(PathCase{"NoExtension", u"/opt/x/glyphwash", u"/opt/x/glyphwash.ini"},
                      PathCase{"Extension", u"/opt/x/glyphwash.exe", u"/opt/x/glyphwash.ini"},
                      PathCase{"LastDotCounts", u"/opt/x/a.b.c", u"/opt/x/a.b.ini"},
                      PathCase{"DotInFolderOnly", u"/opt/x.d/glyphwash", u"/opt/x.d/glyphwash.ini"},
                      PathCase{"LeadingDotIsNoExtension", u"/opt/.x", u"/opt/.x.ini"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(LoadSubstTable, UnreadableFileGivesTheMessageAndAnEmptyTable) {
  RealFileSystem real;
  testing::FaultyFileSystem fs(real);
  fs.FailCall(testing::FaultyFileSystem::Op::ReadFile, 1, u"Permission denied");
  SubstTable table({u"a=á"});
  EXPECT_EQ(LoadSubstTable(fs, u"/opt/g.ini", table).message(),
            u"Cannot open file \"/opt/g.ini\". Permission denied");
  EXPECT_TRUE(table.Lines().empty());
}

TEST(LoadSubstTable, MissingFileGivesAnEmptyTable) {
  testing::TempFolder folder;
  RealFileSystem fs;
  SubstTable table({u"a=á"});
  EXPECT_TRUE(LoadSubstTable(fs, folder.Path16() + u"/none.ini", table).ok());
  EXPECT_TRUE(table.Lines().empty());
  EXPECT_EQ(table.FilterName(u"á"), u"á");
}

template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

struct EncodingCase {
  const char* label;
  std::string bytes;
};

class LoadSubstTableEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(LoadSubstTableEncodingTest, ReadsTheLines) {
  testing::TempFolder folder;
  folder.WriteFile("glyphwash.ini", GetParam().bytes);
  RealFileSystem fs;
  SubstTable table;
  ASSERT_TRUE(LoadSubstTable(fs, folder.Path16() + u"/glyphwash.ini", table).ok());
  EXPECT_EQ(table.Lines(), (std::vector<std::u16string>{u"a=á", u"ss=ß"}));
  EXPECT_EQ(table.FilterName(u"Straßá"), u"Strassa");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadSubstTableEncodingTest,
    ::testing::Values(EncodingCase{"Utf8", "a=\xC3\xA1\r\nss=\xC3\x9F\r\n"},
                      EncodingCase{"Utf8Bom",
                                   "\xEF\xBB\xBF"
                                   "a=\xC3\xA1\nss=\xC3\x9F"},
                      EncodingCase{"Utf16Le", Bytes("\xFF\xFE"
                                                    "a\0=\0\xE1\0\r\0\n\0s\0s\0=\0\xDF\0")},
                      EncodingCase{"Utf16Be", Bytes("\xFE\xFF"
                                                    "\0a\0=\0\xE1\0\r\0s\0s\0=\0\xDF")},
                      EncodingCase{"Windows1252", "a=\xE1\rss=\xDF\r\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// Without a byte-order mark the file is 8-bit text, and its first NUL ends it.
TEST(LoadSubstTable, Utf16WithoutByteOrderMarkYieldsAFragment) {
  testing::TempFolder folder;
  folder.WriteFile("glyphwash.ini", Bytes("a\0=\0\xE1\0\r\0\n\0"));
  RealFileSystem fs;
  SubstTable table;
  ASSERT_TRUE(LoadSubstTable(fs, folder.Path16() + u"/glyphwash.ini", table).ok());
  EXPECT_EQ(table.Lines(), std::vector<std::u16string>{u"a"});
  EXPECT_EQ(table.FilterName(u"á"), u"á");
}

}  // namespace
}  // namespace glyphwash
