#include "renamelist/clash_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "util/encoded_name.h"

namespace glyphwash {
namespace {

using Kind = ClashKind;
constexpr auto kExact = NameComparison::Exact;
constexpr auto kCaseless = NameComparison::CaseInsensitive;

struct Row {
  std::u16string old_name;  // the real name, encoded for the store here
  std::u16string new_name;
};

// One batch and the full report it must give. The order of the rows is part of the case, since a
// name counts as free or taken at the moment its row is reached.
struct ClashCase {
  const char* label;
  NameComparison comparison;
  std::vector<Row> rows;  // in list order
  // Real names, not encoded: FindClashes decodes the names of the rows but takes these as they
  // are.
  std::vector<std::u16string> unlisted;
  // Ascending by row, as the report lists them; the comparison is element by element, so a right
  // clash in the wrong place fails too. The holder is given in its own spelling, not in that of
  // the new name.
  std::vector<RowClash> expected;
};

class ClashCheckTest : public ::testing::TestWithParam<ClashCase> {};

TEST_P(ClashCheckTest, FindsWhatApplyWouldStumbleOn) {
  const ClashCase& c = GetParam();
  RenameRowStore rows(c.comparison);
  for (const Row& row : c.rows) {
    // ASSERT rather than EXPECT: a row that was not added would shift the indexes of those after
    // it, and the expected clashes name rows by index.
    ASSERT_TRUE(rows.Add({EncodeName(row.old_name), row.new_name, EntryKind::File}).ok());
  }
  // Apart from the comparison the rules keep their defaults, which include no Windows name rules,
  // so the batches turn on who holds a name.
  NameRules rules;
  rules.comparison = c.comparison;
  const ClashReport report = FindClashes(rows, c.unlisted, rules);
  EXPECT_EQ(report.clashes, c.expected);
  // Find searches the sorted clashes for the first one not below the row, so it has to tell a hit
  // from a near miss. With clashes on rows 1 and 2, Find(0) lands on the clash of row 1 and must
  // still give null.
  for (std::size_t i = 0; i < rows.Count(); ++i) {
    const RowClash* found = report.Find(i);
    const bool expected = std::any_of(c.expected.begin(), c.expected.end(),
                                      [i](const RowClash& clash) { return clash.row == i; });
    EXPECT_EQ(found != nullptr, expected) << "row " << i;
    EXPECT_TRUE(found == nullptr || found->row == i) << "row " << i;
  }
}

// The facts made row by row as the rows are added, and reordered with
// them by the sort, give the check the same clashes as its own work on each
// row; where names do not compare exactly, or a name is kept escaped, the
// check does not take them.
TEST_P(ClashCheckTest, FactsMadeAheadFindTheSame) {
  const ClashCase& c = GetParam();
  NameRules rules;
  rules.comparison = c.comparison;
  RenameRowStore rows(c.comparison);
  ClashFacts facts;
  for (const Row& row : c.rows) {
    const std::u16string name = EncodeName(row.old_name);
    ASSERT_TRUE(rows.Add({name, row.new_name, EntryKind::File}).ok());
    facts.Add(name, rows.Prefetch(name), row.new_name);
  }
  GrowInPlace<PositionIndex::Position> moved_to;
  rows.Sort(&moved_to);
  facts.Reorder(moved_to);
  const bool as_stored = std::all_of(c.rows.begin(), c.rows.end(), [](const Row& row) {
    return DecodesAsItIs(EncodeName(row.old_name));
  });
  EXPECT_EQ(facts.Fit(rows, rules), c.comparison == kExact && as_stored);
  EXPECT_EQ(FindClashes(rows, c.unlisted, rules, &facts).clashes,
            FindClashes(rows, c.unlisted, rules).clashes);
}

// In the swap, row 0 wants "b", held by row 1, which is changed and comes later: TakenUntilLater.
// Row 0 therefore keeps "a", and when row 1 asks for it the holder lies above, so the kind is
// TakenByEntry. A case-only rename passes without regard to case because the holder found is the
// row itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClashCheckTest,
    ::testing::Values(
        ClashCase{"TwoRowsToOneName",
                  kExact,
                  {{u"café.txt", u"cafe.txt"}, {u"cafè.txt", u"cafe.txt"}},
                  {},
                  {{1, Kind::TakenByNewName, u"café.txt"}}},
        ClashCase{"OntoAnUnchangedRow",
                  kExact,
                  {{u"a.txt", u"b.txt"}, {u"b.txt", u"b.txt"}},
                  {},
                  {{0, Kind::TakenByEntry, u"b.txt"}}},
        ClashCase{"OntoANameAnEarlierRowFrees",
                  kExact,
                  {{u"b.txt", u"c.txt"}, {u"a.txt", u"b.txt"}},
                  {},
                  {}},
        // Apply renames in list order, so b.txt still exists when a.txt's
        // turn comes.
        ClashCase{"OntoANameALaterRowFrees",
                  kExact,
                  {{u"a.txt", u"b.txt"}, {u"b.txt", u"c.txt"}},
                  {},
                  {{0, Kind::TakenUntilLater, u"b.txt"}}},
        ClashCase{"SwapClashesBothWays",
                  kExact,
                  {{u"a", u"b"}, {u"b", u"a"}},
                  {},
                  {{0, Kind::TakenUntilLater, u"b"}, {1, Kind::TakenByEntry, u"a"}}},
        // The second row fails, so its old name stays taken for the third.
        ClashCase{"AClashingRowKeepsItsName",
                  kExact,
                  {{u"a", u"x"}, {u"b", u"x"}, {u"c", u"b"}},
                  {},
                  {{1, Kind::TakenByNewName, u"a"}, {2, Kind::TakenByEntry, u"b"}}},
        ClashCase{"CaseOnlyRenameExact", kExact, {{u"readme", u"README"}}, {}, {}},
        ClashCase{"CaseOnlyRenameCaseless", kCaseless, {{u"readme", u"README"}}, {}, {}},
        ClashCase{"OtherCaseIsFreeWhenExact",
                  kExact,
                  {{u"a.txt", u"B.txt"}, {u"b.txt", u"b.txt"}},
                  {},
                  {}},
        ClashCase{"OtherCaseIsTakenWhenCaseless",
                  kCaseless,
                  {{u"a.txt", u"B.txt"}, {u"b.txt", u"b.txt"}},
                  {},
                  {{0, Kind::TakenByEntry, u"b.txt"}}},
        ClashCase{"CaselessNewNamesClash",
                  kCaseless,
                  {{u"Ål", u"Al"}, {u"äl", u"al"}},
                  {},
                  {{1, Kind::TakenByNewName, u"Ål"}}},
        ClashCase{"AnEntryWithoutARow",
                  kExact,
                  {{u"Ärger", u"Arger"}},
                  {u"Arger"},
                  {{0, Kind::TakenByUnlisted, u"Arger"}}},
        ClashCase{"AnEntryWithoutARowCaseless",
                  kCaseless,
                  {{u"Ärger", u"arger"}},
                  {u"Arger"},
                  {{0, Kind::TakenByUnlisted, u"Arger"}}},
        // Row names store "=" as ":"; the names compared are the real ones.
        ClashCase{"EqualsSignInAnOldName",
                  kExact,
                  {{u"a=b.txt", u"a=b.txt"}, {u"c.txt", u"a=b.txt"}, {u"d.txt", u"a:b.txt"}},
                  {},
                  {{1, Kind::TakenByEntry, u"a=b.txt"}}},
        ClashCase{"EqualsSignNameRenamedAway", kExact, {{u"x=1", u"x-1"}, {u"y", u"x=1"}}, {}, {}},
        ClashCase{"EmptyNewName",
                  kExact,
                  {{u"a", u""}, {u"b", u"a"}},
                  {},
                  {{0, Kind::EmptyName, u""}, {1, Kind::TakenByEntry, u"a"}}},
        // Whether the sub-folder exists is for the disk to say; only two
        // rows moving to the same place are known to clash.
        ClashCase{"MovesIntoASubFolder",
                  kExact,
                  {{u"a", u"sub/a"}, {u"b", u"sub/a"}, {u"c", u"a"}},
                  {u"sub"},
                  {{1, Kind::TakenByNewName, u"a"}}}),
    [](const auto& info) { return std::string(info.param.label); });

NameRules Posix() { return {}; }
// The length limit stays at its default, as in Posix(); only the unit it is counted in differs.
NameRules Windows() {
  NameRules rules;
  rules.comparison = kCaseless;
  rules.windows_names = true;
  rules.length_unit = NameRules::LengthUnit::Utf16Units;
  return rules;
}
// The limit of 255 fits both sets of rules above, as neither changes the default. The row is 0
// because CheckNewName knows of no rows; FindClashes fills in the index.
RowClash TooLong(std::size_t length, NameRules::LengthUnit unit) {
  RowClash clash{0, Kind::TooLong, {}};
  clash.length = length;
  clash.limit = 255;
  clash.unit = unit;
  return clash;
}

struct NameCase {
  const char* label;
  NameRules rules;
  // Matters only for BecomesHidden, which asks whether the old name began with a dot already.
  std::u16string old_name;
  std::u16string new_name;
  std::optional<RowClash> expected;
};

class NewNameTest : public ::testing::TestWithParam<NameCase> {};

// Names that the medium refuses, or that would surprise the user, before
// anything touches the disk.
TEST_P(NewNameTest, IsJudgedAsTheMediumWill) {
  const NameCase& c = GetParam();
  EXPECT_EQ(CheckNewName(c.old_name, c.new_name, c.rules), c.expected);
}

const std::u16string k200Eszett = std::u16string(200, u'ß') + u".txt";
const std::u16string k200Ss = std::u16string(400, u's') + u".txt";

// A dotted name hides its entry where entries are listed by name; Windows
// hides by an attribute alone.
#if defined(_WIN32)
const NameCase kDotted{"DottedIsNotHidden", Posix(), u"\u00B7hidden.txt", u".hidden.txt",
                       std::nullopt};
#else
const NameCase kDotted{"BecomesHidden", Posix(), u"\u00B7hidden.txt", u".hidden.txt",
                       RowClash{0, Kind::BecomesHidden, {}}};
#endif

INSTANTIATE_TEST_SUITE_P(
    Cases, NewNameTest,
    ::testing::Values(
        NameCase{"Plain", Windows(), u"Été.txt", u"Ete.txt", std::nullopt},
        NameCase{"Empty", Posix(), u"\u0301", u"", RowClash{0, Kind::EmptyName, {}}},
        NameCase{"Dot", Posix(), u"\u00B7", u".", RowClash{0, Kind::ReservedName, {}}},
        NameCase{"DotDot", Posix(), u"\u00B7\u00B7", u"..", RowClash{0, Kind::ReservedName, {}}},
        kDotted,
        NameCase{"ColonOnWindowsMedia", Windows(), u"a\uA789b", u"a:b",
                 RowClash{0, Kind::RefusedCharacter, u":"}},
        NameCase{"ColonOnPosix", Posix(), u"a\uA789b", u"a:b", std::nullopt},
        NameCase{"ControlCharacter", Windows(), u"a", u"a\tb",
                 RowClash{0, Kind::RefusedCharacter, u"\t"}},
        NameCase{"TrailingDot", Windows(), u"Track\u00B7", u"Track.",
                 RowClash{0, Kind::RefusedEnding, u"."}},
        NameCase{"TrailingSpace", Windows(), u"Track\u00A0", u"Track ",
                 RowClash{0, Kind::RefusedEnding, u" "}},
        NameCase{"TrailingDotOnPosix", Posix(), u"Track\u00B7", u"Track.", std::nullopt},
        // "ß" to "ss": exFAT counts UTF-16 units, ext4 bytes.
        NameCase{"TooLongInUnits", Windows(), k200Eszett, k200Ss,
                 TooLong(404, NameRules::LengthUnit::Utf16Units)},
        NameCase{"TooLongInBytes", Posix(), u"x", std::u16string(128, u'\u00E9'),
                 TooLong(256, NameRules::LengthUnit::Bytes)},
        NameCase{"LongestInBytes", Posix(), u"x", std::u16string(85, u'\u20AC'), std::nullopt},
        // Each part of a path below the folder is judged on its own.
        NameCase{"PartOfAPath", Windows(), u"a", u"sub/b?",
                 RowClash{0, Kind::RefusedCharacter, u"?"}},
        NameCase{"PathIsNotHidden", Posix(), u"a", u"sub/a", std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

// Names compare as the medium compares them: on exFAT "Été.txt" proposes a
// name that "ete.txt" holds already.
TEST(ClashCheckMediumTest, CaseInsensitiveMediaFindOtherSpellingsTaken) {
  // The store compares exactly while the rules passed below may not: the clashes must follow the
  // rules, not the store.
  RenameRowStore rows(kExact);
  ASSERT_TRUE(rows.Add({u"\u00C9t\u00E9.txt", u"Ete.txt", EntryKind::File}).ok());
  ASSERT_TRUE(rows.Add({u"a.txt", u"b.", EntryKind::File}).ok());
  const ClashReport report = FindClashes(rows, {u"ete.txt"}, Windows());
  EXPECT_EQ(report.clashes, (std::vector<RowClash>{{0, Kind::TakenByUnlisted, u"ete.txt"},
                                                   {1, Kind::RefusedEnding, u"."}}));
  // The refused ending of row 1 is in the report but is no taken name, so it is not counted.
  EXPECT_EQ(report.TakenCount(), 1u);
  // The same rows under exact comparison: "Ete.txt" and "ete.txt" are now two names, and row 0 is
  // free to go.
  EXPECT_TRUE(FindClashes(rows, {u"ete.txt"}, Posix()).Find(0) == nullptr);
}

// The check plays the rows as the store holds them now: after a sort, a
// removal and a renamed row, an entry without a row of a row's name, and two
// such entries of one name.
TEST(ClashCheckStoreTest, PlaysTheRowsAsEditedSince) {
  RenameRowStore rows(kExact);
  for (const auto& [name, value] : {std::pair<std::u16string, std::u16string>{u"f", u"d"},
                                    {u"c", u"c"},
                                    {u"b", u"x"},
                                    {u"a", u"g"},
                                    {u"e", u"c"},
                                    {u"d", u"p"}}) {
    ASSERT_TRUE(rows.Add({name, value, EntryKind::File}).ok());
  }
  rows.Sort();  // a, b, c, d, e, f
  rows.Remove(1);
  ASSERT_TRUE(rows.SetName(2, u"g").ok());  // d, still to be renamed to p
  EXPECT_EQ(FindClashes(rows, {u"c", u"d", u"d"}, Posix()).clashes,
            (std::vector<RowClash>{{0, Kind::TakenUntilLater, u"g"},
                                   {3, Kind::TakenByEntry, u"c"},
                                   {4, Kind::TakenByUnlisted, u"d"}}));
}

// Random batches from a few names, the rows added in one order and sorted
// into another: the facts made ahead give the same clashes of every kind as
// the check's own work, under the rules of several media. Once the rows
// change, or names compare ignoring case, the check does not take them.
TEST(ClashFactsTest, GiveTheClashesOfTheCheckItself) {
  const std::u16string kNames[] = {
      u"a",      u"b",    u"B",    u"c",    u".c",        u".",
      u"..",     u"",     u"d:",   u"e.",   u"e ",        u"t\tb",
      u"x?",     u"ab",   u"a b",  u"éé",   u"€€",        u"sub/a",
      u"sub/b?", u"e./x", u"f\\g", u".d/e", u"aaaaaaaaa", std::u16string(300, u'z')};
  NameRules windows_names;
  windows_names.windows_names = true;
  windows_names.length_unit = NameRules::LengthUnit::Utf16Units;
  NameRules short_names;  // "€€" is 6 bytes, 2 units
  short_names.max_length = 3;
  NameRules short_units = short_names;
  short_units.length_unit = NameRules::LengthUnit::Utf16Units;
  NameRules caseless;
  caseless.comparison = NameComparison::CaseInsensitive;
  std::mt19937 random(11);
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  std::size_t clashes = 0;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    RenameRowStore rows;
    ClashFacts facts;
    std::vector<std::u16string> unlisted;
    // The first batch renames to each kind of name once.
    for (std::size_t entry = 0; round == 0 && entry < std::size(kNames); ++entry) {
      const std::u16string name = u"row " + std::u16string(1, u'a' + entry);
      ASSERT_TRUE(rows.Add({name, kNames[entry], EntryKind::File}).ok());
      facts.Add(name, rows.Prefetch(name), kNames[entry]);
    }
    for (int entry = 0; round > 0 && entry < 8; ++entry) {
      const std::u16string& name = kNames[pick(std::size(kNames))];
      if (name.empty() || name == u"." || name == u".." || name.find(u'/') != name.npos) continue;
      if (pick(5) == 0) {
        unlisted.push_back(name);
        continue;
      }
      const std::u16string& value = pick(3) == 0 ? name : kNames[pick(std::size(kNames))];
      if (!EncodesAsItIs(name) || !rows.Add({name, value, EntryKind::File}).ok()) continue;
      facts.Add(name, rows.Prefetch(name), value);
    }
    GrowInPlace<PositionIndex::Position> moved_to;
    rows.Sort(&moved_to);
    facts.Reorder(moved_to);
    for (const NameRules& rules :
         {NameRules{}, windows_names, short_names, short_units, caseless}) {
      EXPECT_EQ(facts.Fit(rows, rules), rules.comparison == NameComparison::Exact);
      const std::vector<RowClash> expected = FindClashes(rows, unlisted, rules).clashes;
      EXPECT_EQ(FindClashes(rows, unlisted, rules, &facts).clashes, expected);
      clashes += expected.size();
    }
    if (rows.Count() > 0) {
      rows.Remove(0);
      EXPECT_FALSE(facts.Fit(rows, NameRules{}));
      EXPECT_EQ(FindClashes(rows, unlisted, NameRules{}, &facts).clashes,
                FindClashes(rows, unlisted, NameRules{}).clashes);
    }
  }
  EXPECT_GT(clashes, 500u);  // the batches clashed often enough to mean something
}

// A large folder's rows are worked out in slices on several threads: the
// clashes between rows of different slices are found all the same, where
// names compare exactly (the play starts from the store's own index) and
// where they do not.
TEST(ClashCheckLargeTest, ClashesAcrossSlicesAreFound) {
  constexpr std::size_t kRows = 100000;
  const auto name = [](const char* prefix, std::size_t i) {
    std::string digits = std::to_string(i);
    digits.insert(0, 6 - digits.size(), '0');
    return std::u16string(prefix, prefix + 1) + std::u16string(digits.begin(), digits.end()) +
           u".txt";
  };
  for (const NameComparison comparison : {kCaseless, kExact}) {
    SCOPED_TRACE(comparison == kExact ? "exact" : "caseless");
    RenameRowStore rows(comparison);
    for (std::size_t i = 0; i < kRows; ++i) {
      std::u16string value = name("g", i);
      if (i == 3) value = name("f", 3);             // keeps its name
      if (i == 10 || i == 50001) value = u"x.txt";  // one new name for two rows
      if (i == 25000) value = name("f", 75000);     // free once row 75000 is renamed
      if (i == 60000) value = u"h.txt";             // an entry without a row holds it
      if (i == 74999) value = u"F000003.TXT";       // row 3's, ignoring case
      if (i == kRows - 1) value.clear();
      ASSERT_TRUE(rows.Add({name("f", i), value, EntryKind::File}).ok());
    }
    NameRules rules;
    rules.comparison = comparison;
    std::vector<RowClash> expected{{25000, Kind::TakenUntilLater, name("f", 75000)},
                                   {50001, Kind::TakenByNewName, name("f", 10)},
                                   {60000, Kind::TakenByUnlisted, u"h.txt"},
                                   {74999, Kind::TakenByEntry, name("f", 3)},
                                   {kRows - 1, Kind::EmptyName, u""}};
    if (comparison == kExact) expected.erase(expected.begin() + 3);
    EXPECT_EQ(FindClashes(rows, {u"h.txt"}, rules).clashes, expected);
  }
}

}  // namespace
}  // namespace glyphwash
