#include "renamelist/rename_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/name_compare.h"
#include "util/encoded_name.h"

namespace glyphwash {
namespace {

RenameRow File(std::u16string name) { return {std::move(name), u"new", EntryKind::File}; }
RenameRow Folder(std::u16string name) { return {std::move(name), u"new", EntryKind::Folder}; }

std::vector<std::u16string> Names(const RenameRowStore& store) {
  std::vector<std::u16string> names;
  for (std::size_t i = 0; i < store.Count(); ++i) names.emplace_back(store.At(i).name);
  return names;
}

struct RefusalCase {
  const char* label;
  NameComparison comparison;
  std::vector<std::u16string> existing;
  std::u16string name;
  bool refused;
};

class RowRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RowRefusalTest, RefusesClashingNames) {
  const RefusalCase& c = GetParam();
  RenameRowStore store(c.comparison);
  for (const auto& name : c.existing) ASSERT_TRUE(store.Add(File(name)).ok());
  const auto refusal = store.Add(File(c.name));
  if (c.refused) {
    EXPECT_EQ(refusal.message(), u"A key with the name of \"" + c.name + u"\" already exists");
    EXPECT_EQ(store.Count(), c.existing.size());
  } else {
    EXPECT_TRUE(refusal.ok());
    EXPECT_EQ(store.Count(), c.existing.size() + 1);
  }
}

constexpr auto kExact = NameComparison::Exact;
constexpr auto kCaseless = NameComparison::CaseInsensitive;

INSTANTIATE_TEST_SUITE_P(
    Cases, RowRefusalTest,
    ::testing::Values(RefusalCase{"ExactSameName", kExact, {u"a.txt"}, u"a.txt", true},
                      RefusalCase{"ExactOtherCase", kExact, {u"a.txt"}, u"A.txt", false},
                      RefusalCase{"ExactEqualsSign", kExact, {}, u"a=b", true},
                      RefusalCase{"ExactEncodedColon", kExact, {u"a\\:b"}, u"a:b", false},
                      RefusalCase{"CaselessOtherCase", kCaseless, {u"b", u"a.txt"}, u"A.TXT", true},
                      RefusalCase{"CaselessAccentedCase", kCaseless, {u"é"}, u"É", true},
                      RefusalCase{"CaselessCombiningAccent", kCaseless, {u"é"}, u"e\u0301", false},
                      RefusalCase{"CaselessEqualsSign", kCaseless, {}, u"=", true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(RenameRowStore, KeysFollowRemoveAndClear) {
  RenameRowStore store(kCaseless);
  ASSERT_TRUE(store.Add(File(u"a")).ok());
  ASSERT_TRUE(store.Add(File(u"b")).ok());
  store.Remove(0);
  EXPECT_TRUE(store.Add(File(u"A")).ok());
  EXPECT_FALSE(store.Add(File(u"B")).ok());
  store.Clear();
  EXPECT_EQ(store.Count(), 0u);
  EXPECT_TRUE(store.Add(File(u"b")).ok());
}

TEST(RenameRowStore, SetValueChangesOnlyTheValue) {
  RenameRowStore store;
  ASSERT_TRUE(store.Add(File(u"a")).ok());
  store.SetValue(0, u"b");
  EXPECT_EQ(store.At(0).Copy(), (RenameRow{u"a", u"b", EntryKind::File}));
  EXPECT_TRUE(store.Add(File(u"b")).ok());  // a value is no key
  EXPECT_FALSE(store.Add(File(u"a")).ok());
}

TEST(RenameRowStore, ReplaceTakesThePlaceOfTheOldRow) {
  RenameRowStore store;
  for (auto name : {u"a", u"b", u"c"}) ASSERT_TRUE(store.Add(File(name)).ok());
  EXPECT_TRUE(store.Replace(1, Folder(u"b")).ok());  // its own name is free
  EXPECT_TRUE(store.Replace(1, File(u"x")).ok());
  EXPECT_EQ(Names(store), (std::vector<std::u16string>{u"a", u"x", u"c"}));
  EXPECT_TRUE(store.Add(File(u"b")).ok());  // the old name was released
  EXPECT_FALSE(store.Add(File(u"x")).ok());
}

TEST(RenameRowStore, RefusedReplaceLeavesTheOldRowGone) {
  RenameRowStore store;
  for (auto name : {u"a", u"b", u"c"}) ASSERT_TRUE(store.Add(File(name)).ok());
  EXPECT_EQ(store.Replace(1, File(u"c")).message(), u"A key with the name of \"c\" already exists");
  EXPECT_EQ(Names(store), (std::vector<std::u16string>{u"a", u"c"}));
  EXPECT_TRUE(store.Add(File(u"b")).ok());
}

// A row's old name is stored encoded; whether it renames anything is a
// question of the name on disk, escapes and all.
TEST(RenameRowView, TellsTheOldNameAndWhetherItRenames) {
  struct Case {
    std::u16string old_name;
    std::u16string new_name;
    bool renames;
  };
  const Case cases[] = {{u"Été.txt", u"Ete.txt", true},    {u"plain.txt", u"plain.txt", false},
                        {u"a=b", u"a=b", false},           {u"c=d", u"c:d", true},
                        {u"a:b", u"a:b", false},           {u"back\\slash", u"back\\slash", false},
                        {u" spaced ", u" spaced ", false}, {u" gap ", u"gap", true}};
  RenameRowStore store;
  for (const Case& c : cases) {
    ASSERT_TRUE(store.Add({EncodeName(c.old_name), c.new_name, EntryKind::File}).ok());
    const RenameRowView row = store.At(store.Count() - 1);
    EXPECT_EQ(row.OldName(), c.old_name) << "row " << store.Count();
    // A view of the stored name only where that is the name on disk.
    EXPECT_EQ(row.OldNameView().value_or(row.OldName()), c.old_name) << "row " << store.Count();
    EXPECT_EQ(row.IsRename(), c.renames) << "row " << store.Count();
  }
  EXPECT_EQ(ChangedRowCount(store), 3u);
}

// Every operation in a random mix, checked against the plain rule: a name
// is refused when it holds "=" or another row's name is the same key. A row
// that moved (a sort, a removal before it) must still hold its name.
class RowStoreModelTest : public ::testing::TestWithParam<NameComparison> {};

// Every operation in a random mix, against vectors of rows. Values of very
// different lengths make edits that fit in place and edits that do not, so
// the text left behind is dropped many times over; some edits pass a view of
// the store's own text.
TEST_P(RowStoreModelTest, AgreesWithThePlainRule) {
  const NameComparison comparison = GetParam();
  static const std::vector<std::u16string> kNames = {u"a", u"A",  u"b",   u"B",  u"é",
                                                     u"É", u"ab", u"c=d", u"Ab", u"x"};
  std::mt19937 rng(11);
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  auto value = [&] {
    return std::u16string(pick(4) == 0 ? pick(3000) : pick(4), u"vwxyz"[pick(5)]);
  };
  RenameRowStore store(comparison);
  std::vector<RenameRow> expected;
  auto taken = [&](std::u16string_view name, std::size_t except) {
    if (name.find(u'=') != std::u16string::npos) return true;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (i != except && NameKey(expected[i].name, comparison) == NameKey(name, comparison))
        return true;
    }
    return false;
  };
  for (int step = 0; step < 4000; ++step) {
    const std::u16string& name = kNames[pick(kNames.size())];
    const std::size_t op = pick(7);
    if (op == 0 || expected.empty()) {
      const bool refused = taken(name, SIZE_MAX);
      const RenameRow row{name, value(), EntryKind::File};
      ASSERT_EQ(store.Add(row).ok(), !refused) << step;
      if (!refused) expected.push_back(row);
    } else if (op <= 2) {
      const std::size_t at = pick(expected.size());
      const bool refused = taken(name, at);
      const RenameRow row{name, value(), EntryKind::File};
      const Status status = op == 1 ? store.SetName(at, name) : store.Replace(at, row);
      ASSERT_EQ(status.ok(), !refused) << step;
      if (refused) {
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
      } else {
        expected[at].name = name;
        if (op == 2) expected[at].value = row.value;
      }
    } else if (op == 3) {
      const std::size_t at = pick(expected.size());
      store.Remove(at);
      expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
    } else if (op == 4) {
      store.Sort();
      std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return LowerCase(a.name) < LowerCase(b.name);
      });
    } else if (op == 5) {
      const std::size_t at = pick(expected.size());
      expected[at].value = value();
      store.SetValue(at, expected[at].value);
    } else {  // another row's text, or its own
      const std::size_t at = pick(expected.size());
      const std::size_t from = pick(expected.size());
      if (pick(2) == 0) {
        expected[at].value = expected[from].value;
        store.SetValue(at, store.At(from).value);
      } else {
        const bool refused = taken(expected[from].name, at);
        ASSERT_EQ(store.SetName(at, store.At(from).name).ok(), !refused) << step;
        if (refused) {
          expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
          expected[at].name = expected[from].name;
        }
      }
    }
    ASSERT_EQ(store.Count(), expected.size()) << step;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(store.At(i).Copy(), expected[i]) << "step " << step << ", row " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Comparisons, RowStoreModelTest, ::testing::Values(kExact, kCaseless));

struct SortCase {
  const char* label;
  std::vector<RenameRow> rows;
  std::vector<std::u16string> sorted;
};

class SortTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortTest, OrdersRows) {
  RenameRowStore store;
  for (const auto& row : GetParam().rows) ASSERT_TRUE(store.Add(row).ok());
  store.Sort();
  EXPECT_EQ(Names(store), GetParam().sorted);
  for (std::size_t i = 0; i + 1 < store.Count(); ++i) {
    EXPECT_LE(CompareRenameRows(store, i, i + 1), 0) << "rows " << i << " and " << i + 1;
    EXPECT_GE(CompareRenameRows(store, i + 1, i), 0) << "rows " << i + 1 << " and " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SortTest,
    ::testing::Values(
        SortCase{"FoldersFirst",
                 {File(u"a"), Folder(u"z"), File(u"b"), Folder(u"m")},
                 {u"m", u"z", u"a", u"b"}},
        SortCase{"CaseInsensitive", {File(u"b"), File(u"A"), File(u"C")}, {u"A", u"b", u"C"}},
        SortCase{
            "UnderscoreBeforeLetters", {File(u"a"), File(u"_b"), File(u"B")}, {u"_b", u"a", u"B"}},
        SortCase{"AccentedAfterZ",
                 {File(u"é"), File(u"z"), File(u"Éa"), File(u"f")},
                 {u"f", u"z", u"é", u"Éa"}},
        SortCase{
            "PrefixFirst", {File(u"ab.txt"), File(u"ab"), File(u"a")}, {u"a", u"ab", u"ab.txt"}},
        // Longer starts than the sort's records hold, and names that end just
        // before, at and after where a record's copy of the key ends.
        SortCase{"LongSharedStart",
                 {File(u"holiday_photos_2023_summer_b"), File(u"Holiday_photos_2023_summer_a"),
                  File(u"holiday_photos_2023_summer"), File(u"holiday_photos_2023_sum"),
                  File(u"holiday_photos_2"), File(u"holiday_photos_2023_summer_a.jpg"),
                  File(u"holiday_photos_2023_su"), File(u"holiday_photos_2023_summer_\u00e0")},
                 {u"holiday_photos_2", u"holiday_photos_2023_su", u"holiday_photos_2023_sum",
                  u"holiday_photos_2023_summer", u"Holiday_photos_2023_summer_a",
                  u"holiday_photos_2023_summer_a.jpg", u"holiday_photos_2023_summer_b",
                  u"holiday_photos_2023_summer_\u00e0"}},
        SortCase{"ByCodeUnitAcrossWidths",  // U+FF5A after the surrogates of U+1F600
                 {File(u"\uFF5A"), File(u"\U0001F600"), File(u"\u4E2D"), File(u"\u00E9"),
                  File(u"z"), File(u"\u0101")},
                 {u"z", u"\u00E9", u"\u0101", u"\u4E2D", u"\U0001F600", u"\uFF5A"}},
        SortCase{"DigitsByCodeUnit", {File(u"10"), File(u"9"), File(u"1")}, {u"1", u"10", u"9"}},
        SortCase{"StableForEqualKeys", {File(u"B"), File(u"a"), File(u"b")}, {u"a", u"B", u"b"}},
        SortCase{"Empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CompareRenameRows, GivesKindDifferenceThenNameOrder) {
  RenameRowStore store;
  for (const auto& row : {File(u"a"), Folder(u"b"), File(u"A"), File(u"c")}) {
    ASSERT_TRUE(store.Add(row).ok());
  }
  EXPECT_EQ(CompareRenameRows(store, 0, 1), 1);
  EXPECT_EQ(CompareRenameRows(store, 1, 0), -1);
  EXPECT_EQ(CompareRenameRows(store, 0, 2), 0);
  EXPECT_LT(CompareRenameRows(store, 2, 3), 0);
  EXPECT_GT(CompareRenameRows(store, 3, 0), 0);
}

}  // namespace
}  // namespace glyphwash
