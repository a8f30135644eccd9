// The grid's rules that need no window: where the list stands after a
// listing, and what the clash tooltip and note say.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renamelist/RenameGrid.h"
#include "renamelist/RenameListModel.h"

namespace glyphwash {
namespace {

using Kind = ClashKind;

// One listing's effect on the place in the list. Grid rows count the title as row 0, so with
// grid_rows 8 the last usable row is 7.
struct PositionCase {
  const char* label;
  bool same_folder;
  GridPosition remembered;
  int grid_rows;
  GridPosition expected;
};

class PositionTest : public ::testing::TestWithParam<PositionCase> {};

// The two rows are judged apart: a current row past the end moves to the last row, a top row past
// the end goes to 1. With {9, 9} and 8 grid rows that gives {7, 1}. Row 0 is the title and counts
// as no place, and another folder drops the remembered position altogether.
TEST_P(PositionTest, KeepsRowsThatFit) {
  const PositionCase& c = GetParam();
  EXPECT_EQ(PositionAfterListing(c.same_folder, c.remembered, c.grid_rows), c.expected);
}

// GridPosition is {current_row, top_row}.
INSTANTIATE_TEST_SUITE_P(
    Cases, PositionTest,
    ::testing::Values(PositionCase{"OtherFolderStartsAtTop", false, {7, 5}, 20, {1, 1}},
                      PositionCase{"SameFolderKeepsRows", true, {7, 5}, 20, {7, 5}},
                      PositionCase{"CurrentPastEndTakesLastRow", true, {9, 5}, 8, {7, 5}},
                      PositionCase{"TopPastEndGoesToTop", true, {9, 9}, 8, {7, 1}},
                      PositionCase{"CurrentEqualToCountDoesNotFit", true, {8, 2}, 8, {7, 2}},
                      PositionCase{"EmptyListKeepsFirstRow", true, {4, 3}, 2, {1, 1}},
                      PositionCase{"TitleRowIsNoPlace", true, {0, 0}, 5, {1, 1}}),
    [](const auto& info) { return std::string(info.param.label); });

// The tooltip speaks of one clash and the note counts the whole report, so a case with several
// clashes checks only the first one's tooltip.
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
  // front() of an empty vector is undefined, so the case without clashes checks the note alone.
  if (!c.clashes.empty()) {
    EXPECT_EQ(ClashText(c.clashes.front()), c.tooltip);
  }
  EXPECT_EQ(ClashNote(report), c.note);
}

// Empty new names are counted apart from the clashes: one EmptyName and two TakenByEntry give "2
// names clash, 1 is empty", and two EmptyName alone give "2 new names are empty". The verb follows
// the number, as in "1 name clashes", and a report without clashes gives no note.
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
