#include "util/layout_values.h"

#include <gtest/gtest.h>

namespace glyphwash {
namespace {

TEST(StripNameSuffixTest, CutsFromTheLastUnderscoreAfterTheFirstCharacter) {
  const struct {
    std::u16string name, expected;
  } cases[] = {
      {u"foMain", u"foMain"},
      {u"foMain_1", u"foMain"},
      {u"a_b_c", u"a_b"},
      {u"_private", u"_private"},
      {u"_a_b", u"_a"},
      {u"x_", u"x"},
      {u"", u""},
      {u"_", u"_"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripNameSuffix(c.name), c.expected);
}

TEST(SplitByCharTest, GivesOneMorePartThanSeparators) {
  const struct {
    std::u16string text;
    std::vector<std::u16string> parts;
  } cases[] = {
      {u"282;283", {u"282", u"283"}},
      {u"282;;283", {u"282", u"", u"283"}},
      {u"", {u""}},
      {u";", {u"", u""}},
      {u"282", {u"282"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitByChar(c.text, u';'), c.parts);
}

TEST(RegistryBaseTest, IsBuiltFromTheDefaultTitle) {
  const struct {
    std::u16string executable, base;
  } cases[] = {
      {u"/usr/bin/glyphwash", u"\\Software\\Korvane\\glyphwash\\"},
      {u"C:/Tools/MyTool.exe", u"\\Software\\Korvane\\Mytool\\"},
      {u"/opt/GLYPH.WASH.bin", u"\\Software\\Korvane\\Glyph\\"},
      {u"/opt/ÉCRAN", u"\\Software\\Korvane\\Écran\\"},
      {u"/opt/.hidden", u"\\Software\\Korvane\\\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(RegistryBase(c.executable), c.base);
}

TEST(JoinKeyPathTest, CountsRunsOfDelimitersOnce) {
  const std::u16string base = u"\\Software\\Korvane\\glyphwash\\";
  const struct {
    std::u16string path, key;
  } cases[] = {
      {u"\\foMain", u"\\Software\\Korvane\\glyphwash\\foMain"},
      {u"\\foMain\\vlRenameList", u"\\Software\\Korvane\\glyphwash\\foMain\\vlRenameList"},
      // Unnamed widgets between the window and the control.
      {u"\\foMain\\\\\\pnlShell", u"\\Software\\Korvane\\glyphwash\\foMain\\pnlShell"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinKeyPath(base, c.path), c.key);
}

TEST(PlacementTest, PacksOnSignedIntegersAndUnpacksUnsigned) {
  EXPECT_EQ(PackPair(534, 243), 0x00f30216);
  EXPECT_EQ(PackPair(825, 491), 0x01eb0339);
  EXPECT_EQ(PackPair(-4, 10), -4);  // a negative left fills the upper half too
  EXPECT_EQ(PackPair(-4, -4), -4);
}

struct PlacementCase {
  const char* name;
  int left, top, width, height;
  Placement expected;  // on a 1920 x 1080 screen
};

class UnpackPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(UnpackPlacementTest, AppliesTheScreenCheck) {
  const PlacementCase& c = GetParam();
  EXPECT_EQ(UnpackPlacement(PackPair(c.left, c.top), PackPair(c.width, c.height), 1920, 1080),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnpackPlacementTest,
    ::testing::Values(PlacementCase{"OnScreen", 534, 243, 825, 491, {534, 243, 825, 491}},
                      PlacementCase{"LeftBeyondWidth", 1921, 243, 825, 491, {0, 243, 825, 491}},
                      PlacementCase{"LeftEqualToWidth", 1920, 243, 825, 491, {1920, 243, 825, 491}},
                      PlacementCase{"TopBeyondHeight", 534, 1081, 825, 491, {534, 0, 825, 491}},
                      PlacementCase{"TopEqualToHeight", 534, 1080, 825, 491, {534, 1080, 825, 491}},
                      // A maximized window: both halves come back as large values.
                      PlacementCase{"MaximizedNegative", -4, -4, 1928, 1048, {0, 0, 1928, 1048}},
                      PlacementCase{"NegativeTopOnly", 10, -4, 800, 600, {10, 0, 800, 600}}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

TEST(FitPlacementTest, PutsTheWindowOnTheAreaAtAUsableSize) {
  const Placement area{0, 30, 1920, 1050};  // below a panel of 30 pixels
  const struct {
    const char* name;
    Placement saved, fitted;
  } cases[] = {
      {"fits already", {534, 243, 825, 491}, {534, 243, 825, 491}},
      {"no size", {534, 243, 0, 0}, {534, 243, 400, 300}},
      {"larger than the area", {0, 0, 65535, 65535}, {0, 30, 1920, 1050}},
      {"sticks out right and below", {1900, 1000, 825, 491}, {1095, 589, 825, 491}},
      {"left equal to the width", {1920, 243, 825, 491}, {1095, 243, 825, 491}},
      {"above the area", {534, 0, 825, 491}, {534, 30, 825, 491}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitPlacement(c.saved, area, 400, 300), c.fitted) << c.name;
  }
  // A screen smaller than the minimum: the screen wins.
  EXPECT_EQ(FitPlacement({10, 10, 0, 0}, {0, 0, 320, 200}, 400, 300), (Placement{0, 0, 320, 200}));
}

TEST(WidthsTest, RoundTripAndFailures) {
  EXPECT_EQ(JoinWidths(std::vector<int>{282, 283}), u"282;283");
  EXPECT_EQ(JoinWidths({}), u"");
  using Widths = std::optional<std::vector<int>>;
  EXPECT_EQ(ParseWidths(u"282;283", 2), Widths(std::vector<int>{282, 283}));
  EXPECT_EQ(ParseWidths(u"282;283;284", 2),
            Widths(std::vector<int>{282, 283}));  // more parts than columns
  EXPECT_EQ(ParseWidths(u"282", 2), Widths(std::vector<int>{282}));
  EXPECT_EQ(ParseWidths(u"282;;283", 1),
            Widths(std::vector<int>{282}));  // the empty part is never read
  EXPECT_EQ(ParseWidths(u"282;;283", 2), std::nullopt);
  EXPECT_EQ(ParseWidths(u"", 2), std::nullopt);
  EXPECT_EQ(ParseWidths(u"28x", 2), std::nullopt);
  EXPECT_EQ(ParseWidths(u"-5", 2), std::nullopt);
  EXPECT_EQ(ParseWidths(u"", 0), Widths(std::vector<int>{}));
}

TEST(ParseDecimalTest, AcceptsOnlyPlainDecimals) {
  EXPECT_EQ(ParseDecimal(u"0"), 0);
  EXPECT_EQ(ParseDecimal(u"-17"), -17);
  EXPECT_EQ(ParseDecimal(u"2147483647"), 2147483647);
  EXPECT_EQ(ParseDecimal(u"-2147483648"), INT32_MIN);
  for (const char16_t* bad :
       {u"", u"-", u"2147483648", u"99999999999999999999", u" 1", u"1 ", u"+1", u"0x10", u"١"}) {
    EXPECT_EQ(ParseDecimal(bad), std::nullopt);
  }
}

}  // namespace
}  // namespace glyphwash
