#include "util/colour_contrast.h"

#include <gtest/gtest.h>

#include <ostream>

namespace glyphwash {

void PrintTo(const RgbColor& c, std::ostream* out) {
  *out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

namespace {

constexpr RgbColor kBlack{0, 0, 0};
constexpr RgbColor kWhite{255, 255, 255};

struct ContrastCase {
  const char* name;
  RgbColor first;
  RgbColor second;
  double expected;
};

class ContrastRatioTest : public ::testing::TestWithParam<ContrastCase> {};

// Values as WCAG's own formula gives them (checked by hand).
TEST_P(ContrastRatioTest, FollowsTheWcagFormula) {
  EXPECT_NEAR(ContrastRatio(GetParam().first, GetParam().second), GetParam().expected, 0.01);
  EXPECT_NEAR(ContrastRatio(GetParam().second, GetParam().first), GetParam().expected, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContrastRatioTest,
    ::testing::Values(ContrastCase{"BlackOnWhite", kBlack, kWhite, 21.0},
                      ContrastCase{"Same", {120, 40, 200}, {120, 40, 200}, 1.0},
                      ContrastCase{"MidGreyOnWhite", {119, 119, 119}, kWhite, 4.48},
                      // The selected old name of a changed row on a light palette.
                      ContrastCase{"WhiteOnDarkerMoneyGreen", kWhite, {115, 132, 115}, 3.98},
                      // Black title text on a dark scheme's button face.
                      ContrastCase{"BlackOnDarkButton", kBlack, {49, 54, 59}, 1.72}),
    [](const auto& info) { return std::string(info.param.name); });

struct ToneCase {
  const char* name;
  RgbColor hue;
  RgbColor background;
  double contrast;
  bool lighter;
};

class WithContrastTest : public ::testing::TestWithParam<ToneCase> {};

TEST_P(WithContrastTest, ReachesTheContrastOnTheAskedSideAndKeepsTheHue) {
  const ToneCase& c = GetParam();
  const RgbColor tone = WithContrast(c.hue, c.background, c.contrast, c.lighter);
  const double reached = ContrastRatio(tone, c.background);
  EXPECT_GE(reached, c.contrast) << testing::PrintToString(tone);
  EXPECT_LT(reached, c.contrast + 0.15) << testing::PrintToString(tone);
  EXPECT_EQ(RelativeLuminance(tone) > RelativeLuminance(c.background), c.lighter);
  // The hue's strongest channel stays the strongest.
  const auto strongest = [](RgbColor x) {
    return x.green >= x.red && x.green >= x.blue ? 1 : x.red >= x.blue ? 0 : 2;
  };
  EXPECT_EQ(strongest(tone), strongest(c.hue)) << testing::PrintToString(tone);
}

INSTANTIATE_TEST_SUITE_P(Cases, WithContrastTest,
                         ::testing::Values(
                             // A pure red is too dark for a dark base: it moves towards white.
                             ToneCase{"RedOnDarkBase", {220, 0, 0}, {35, 38, 41}, 6.0, true},
                             ToneCase{"GreenOnDarkBase", {0, 170, 0}, {35, 38, 41}, 6.0, true},
                             // Too light for a light base: it moves towards black.
                             ToneCase{"GreenOnWhite", {0, 200, 0}, kWhite, 4.5, false},
                             ToneCase{"RedOnDarkGrey", {255, 60, 60}, {60, 60, 60}, 4.5, true},
                             // Lighter than asked: it darkens, to stand at the contrast asked for.
                             ToneCase{"BrightGreenOnBlack", {0, 255, 0}, kBlack, 4.5, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WithContrast, StopsAtWhiteWhenNoColourReaches) {
  EXPECT_EQ(WithContrast({0, 255, 0}, {200, 200, 200}, 10.0, true), kWhite);
}

TEST(ReadableOn, KeepsAReadableColourElseTakesBlackOrWhite) {
  EXPECT_EQ(ReadableOn(kWhite, {192, 0, 0}), (RgbColor{192, 0, 0}));
  // A light scheme's highlighted text on a light blue highlight reads badly.
  EXPECT_EQ(ReadableOn({61, 174, 233}, {239, 240, 241}), kBlack);
  EXPECT_EQ(ReadableOn({37, 104, 140}, {30, 30, 30}), kWhite);
}

}  // namespace
}  // namespace glyphwash
