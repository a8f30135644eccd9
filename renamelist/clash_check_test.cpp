#include "renamelist/clash_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renaming/apply_renames.h"
#include "renaming/rename_log_file.h"
#include "tests/support/temp_folder.h"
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

struct ClashCase {
  const char* label;
  NameComparison comparison;
  std::vector<Row> rows;  // in list order
  std::vector<std::u16string> unlisted;
  std::vector<RowClash> expected;
};

class ClashCheckTest : public ::testing::TestWithParam<ClashCase> {};

TEST_P(ClashCheckTest, FindsWhatApplyWouldStumbleOn) {
  const ClashCase& c = GetParam();
  RenameRowStore rows(c.comparison);
  for (const Row& row : c.rows) {
    ASSERT_TRUE(rows.Add({EncodeName(row.old_name), row.new_name, EntryKind::File}).ok());
  }
  const ClashReport report = FindClashes(rows, c.unlisted);
  EXPECT_EQ(report.clashes, c.expected);
  for (std::size_t i = 0; i < rows.Count(); ++i) {
    const RowClash* found = report.Find(i);
    const bool expected = std::any_of(c.expected.begin(), c.expected.end(),
                                      [i](const RowClash& clash) { return clash.row == i; });
    EXPECT_EQ(found != nullptr, expected) << "row " << i;
    EXPECT_TRUE(found == nullptr || found->row == i) << "row " << i;
  }
}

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

// The first clash found is the row at which Apply stops on a real folder,
// over small random batches: rows and other entries drawn from a few
// names, new names from the same few, some unchanged, some empty.
TEST(ClashCheck, FirstClashIsWhereApplyStops) {
  const std::u16string kNames[] = {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i"};
  std::mt19937 random(7);
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  int clean_batches = 0;
  for (int round = 0; round < 100; ++round) {
    testing::TempFolder folder;
    RealFileSystem fs;
    RenameRowStore rows(fs.Comparison());
    std::vector<std::u16string> unlisted;
    std::vector<std::u16string> names(std::begin(kNames), std::end(kNames));
    std::shuffle(names.begin(), names.end(), random);
    for (std::size_t i = 0; i < 4; ++i) {
      folder.WriteFile(NameToBytes(names[i]), "");
      if (pick(4) == 0) {
        unlisted.push_back(names[i]);
        continue;
      }
      const std::size_t choice = pick(13);
      const std::u16string new_name = choice < 9    ? kNames[choice]
                                      : choice < 12 ? names[i]
                                                    : std::u16string();
      ASSERT_TRUE(rows.Add({EncodeName(names[i]), new_name, EntryKind::File}).ok());
    }
    // The message up to its last line, the system's reason.
    std::u16string expected;
    const ClashReport report = FindClashes(rows, unlisted);
    if (!report.clashes.empty()) {
      const RenameRow& row = rows.At(report.clashes.front().row);
      expected = u"Error renaming\r" + DecodeName(row.name) + u"\rto\r" + row.value + u"\r";
    }

    RenameLogFile log(fs, folder.Path16() + u"/.glyphwash.log");
    const CommandResult result = ApplyRenames(folder.Path16(), rows, log, fs);
    ASSERT_EQ(result.messages.size(), expected.empty() ? 0u : 1u) << "round " << round;
    if (expected.empty()) {
      ++clean_batches;
    } else {
      const std::u16string& text = result.messages.front().text;
      ASSERT_EQ(text.substr(0, text.rfind(u'\r') + 1), expected) << "round " << round;
    }
  }
  // Both outcomes came up often enough to mean something.
  EXPECT_GT(clean_batches, 10);
  EXPECT_LT(clean_batches, 90);
}

struct TextCase {
  const char* label;
  std::vector<RowClash> clashes;
  std::u16string tooltip;  // of the first clash
  std::u16string note;
};

class ClashTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ClashTextTest, SaysWhatIsInTheWay) {
  const TextCase& c = GetParam();
  const ClashReport report{c.clashes};
  if (!c.clashes.empty()) {
    EXPECT_EQ(ClashText(c.clashes.front()), c.tooltip);
  }
  EXPECT_EQ(ClashNote(report), c.note);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClashTextTest,
    ::testing::Values(
        TextCase{"None", {}, u"", u""},
        TextCase{"TakenByEntry",
                 {{0, Kind::TakenByEntry, u"b.txt"}},
                 u"This name is already taken by \"b.txt\"",
                 u"1 name clashes"},
        TextCase{"TakenByNewName",
                 {{3, Kind::TakenByNewName, u"café.txt"}, {4, Kind::TakenByEntry, u"x"}},
                 u"This name is already taken by the new name of \"café.txt\"",
                 u"2 names clash"},
        TextCase{"TakenUntilLater",
                 {{0, Kind::TakenUntilLater, u"b"}},
                 u"This name is still taken by \"b\", which is renamed only further down",
                 u"1 name clashes"},
        TextCase{"TakenByUnlisted",
                 {{0, Kind::TakenByUnlisted, u"Arger"}},
                 u"This name is already taken by \"Arger\", which the list does not show",
                 u"1 name clashes"},
        TextCase{"EmptyOnly",
                 {{0, Kind::EmptyName, u""}, {1, Kind::EmptyName, u""}},
                 u"The new name is empty",
                 u"2 new names are empty"},
        TextCase{"ClashesAndEmpty",
                 {{0, Kind::EmptyName, u""},
                  {1, Kind::TakenByEntry, u"a"},
                  {2, Kind::TakenByEntry, u"a"}},
                 u"The new name is empty",
                 u"2 names clash, 1 is empty"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace glyphwash
