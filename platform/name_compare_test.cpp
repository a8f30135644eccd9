/*
 * Checks the case mapping, the equality of names and their order against tables of literal names,
 * most of them chosen where simple one-unit mapping and fuller Unicode rules part ways. Each table
 * row goes through one parameterized test, and its label becomes the last part of the test's name,
 * so labels must be unique within a table and hold nothing but letters, digits or underscores. Two
 * plain tests cover what a table does not: the default locale and the untouched exact key.
 */
#include "platform/name_compare.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <string>

namespace glyphwash {
namespace {

struct LowerCaseCase {
  const char* label;
  std::u16string text;
  std::u16string lower;
};

class LowerCaseTest : public ::testing::TestWithParam<LowerCaseCase> {};

TEST_P(LowerCaseTest, MapsEachUnitOfTheBasicPlane) {
  EXPECT_EQ(LowerCase(GetParam().text), GetParam().lower);
}

// Each expected text has as many units as its input. Capital sigma at a word's end still becomes
// the ordinary small sigma, since a unit is mapped without looking at its neighbours.
// LoneTrailKept splits its literals because a \x escape takes in every hex digit after it, and "A"
// is one.
INSTANTIATE_TEST_SUITE_P(
    Cases, LowerCaseTest,
    ::testing::Values(LowerCaseCase{"Ascii", u"Foto_2024.JPG", u"foto_2024.jpg"},
                      LowerCaseCase{"Latin1", u"ÁÉÍÓÚÑ Ü", u"áéíóúñ ü"},
                      LowerCaseCase{"SimpleMappingOnly", u"İSTANBUL",
                                    u"istanbul"},  // no combining dot added
                      LowerCaseCase{"SharpSUnchanged", u"STRAẞE", u"straße"},
                      LowerCaseCase{"GreekSigmaNotFinal", u"ΟΔΟΣ", u"οδοσ"},
                      LowerCaseCase{"SupplementaryPairKept", u"\U00010400X", u"\U00010400x"},
                      LowerCaseCase{"LoneLeadKept", u"A\xD801", u"a\xD801"},
                      LowerCaseCase{"LoneTrailKept",
                                    u"\xDC80"
                                    u"A",
                                    u"\xDC80"
                                    u"a"},
                      LowerCaseCase{"ReversedPairKept", u"\xDC00\xD801", u"\xDC00\xD801"},
                      LowerCaseCase{"Empty", u"", u""}),
    [](const auto& info) { return std::string(info.param.label); });

// Turkish rules lower "I" to a dotless i, so a mapping that followed the locale would fail here.
// The default locale belongs to the whole process: it is copied first and put back before the
// result is checked, so later tests run under the old one.
TEST(LowerCase, IgnoresTheDefaultLocale) {
  const std::string saved = uloc_getDefault();
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault("tr_TR", &status);
  ASSERT_TRUE(U_SUCCESS(status));
  const std::u16string lower = LowerCase(u"I");
  uloc_setDefault(saved.c_str(), &status);
  EXPECT_EQ(lower, u"i");
}

struct EqualCase {
  const char* label;
  std::u16string a;
  std::u16string b;
  bool exact;
  bool case_insensitive;
};

class NamesEqualTest : public ::testing::TestWithParam<EqualCase> {};

// The keys are compared apart from NamesEqual, which settles names of unequal length without
// building keys; both routes must give the same answer.
TEST_P(NamesEqualTest, FollowsThePolicy) {
  const EqualCase& c = GetParam();
  EXPECT_EQ(NamesEqual(c.a, c.b, NameComparison::Exact), c.exact);
  EXPECT_EQ(NamesEqual(c.a, c.b, NameComparison::CaseInsensitive), c.case_insensitive);
  EXPECT_EQ(NameKey(c.a, NameComparison::Exact) == NameKey(c.b, NameComparison::Exact), c.exact);
  EXPECT_EQ(NameKey(c.a, NameComparison::CaseInsensitive) ==
                NameKey(c.b, NameComparison::CaseInsensitive),
            c.case_insensitive);
}

// Upper-casing goes unit for unit, so U+00E9 meets U+00C9, but sharp s never grows into "SS" and a
// combining accent is never composed.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamesEqualTest,
    ::testing::Values(EqualCase{"Same", u"a.txt", u"a.txt", true, true},
                      EqualCase{"AsciiCase", u"a.txt", u"A.TXT", false, true},
                      EqualCase{"AccentedCase", u"é", u"É", false, true},
                      EqualCase{"DifferentLetters", u"a", u"b", false, false},
                      EqualCase{"PrecomposedVsCombining", u"é", u"e\u0301", false, false},
                      EqualCase{"SharpSIsNotSs", u"ß", u"SS", false, false},
                      EqualCase{"SupplementaryKeepsItsCase", u"\U00010400", u"\U00010428", false,
                                false},
                      EqualCase{"LoneSurrogates", u"\xD800", u"\xD800", true, true},
                      EqualCase{"LengthDiffers", u"a", u"aa", false, false}),
    [](const auto& info) { return std::string(info.param.label); });

// The order must be exactly -1, 0 or 1, as the test compares it for equality and negates it for
// the swapped call.
struct OrderCase {
  const char* label;
  std::u16string a;
  std::u16string b;
  int order;  // of a against b
};

class NameOrderTest : public ::testing::TestWithParam<OrderCase> {};

// Both ways round, and as the lower-cased names compare: the order is one
// rule whichever side a name is on.
TEST_P(NameOrderTest, ComparesTheLowerCasedUnits) {
  const OrderCase& c = GetParam();
  EXPECT_EQ(CompareNamesIgnoringCase(c.a, c.b), c.order);
  EXPECT_EQ(CompareNamesIgnoringCase(c.b, c.a), -c.order);
  // compare() promises only a sign, so the next line reduces it to -1, 0 or 1.
  const int lowered = LowerCase(c.a).compare(LowerCase(c.b));
  EXPECT_EQ((lowered > 0) - (lowered < 0), c.order);
}

// Long s stays U+017F, above "z" (U+007A), though its capital is a plain S. The emoji starts with
// unit 0xD83D, below 0xFF5A, though its code point is the higher one.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameOrderTest,
    ::testing::Values(OrderCase{"CaseAlone", u"Photo.JPG", u"photo.jpg", 0},
                      OrderCase{"CaseThenLetter", u"B", u"a", 1},
                      OrderCase{"PrefixFirst", u"photo", u"Photo1", -1},
                      OrderCase{"LongSAfterZ", u"\u017Fa", u"za", 1},
                      OrderCase{"FinalSigmaBeforeCapitalSigma", u"\u03C2", u"\u03A3", -1},
                      OrderCase{"DottedCapitalIAsI", u"\u0130b", u"ia", 1},
                      OrderCase{"DotlessIAfterZ", u"\u0131", u"Z", 1},
                      OrderCase{"SharpSAfterSs", u"\u00DF", u"SS", 1},
                      OrderCase{"AccentedCapitalAsItsSmall", u"\u00C9", u"\u00EA", -1},
                      OrderCase{"SurrogatesBeforeHalfwidth", u"\U0001F600", u"\uFF5A", -1},
                      OrderCase{"SupplementaryKeepsItsCase", u"\U00010400", u"\U00010428", -1},
                      OrderCase{"Empty", u"", u"a", -1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(NameKey, ExactIsTheNameItself) {
  EXPECT_EQ(NameKey(u"MiXed\xDC80", NameComparison::Exact), u"MiXed\xDC80");
}

}  // namespace
}  // namespace glyphwash
