#include "util/darker_color.h"

#include <gtest/gtest.h>

#include <ostream>

namespace glyphwash {

void PrintTo(const RgbColor& c, std::ostream* out) {
  *out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

namespace {

struct DarkerCase {
  const char* name;
  RgbColor color;
  int percent;
  RgbColor expected;
};

class DarkerColorTest : public ::testing::TestWithParam<DarkerCase> {};

TEST_P(DarkerColorTest, SubtractsTheRoundedShare) {
  EXPECT_EQ(DarkerColor(GetParam().color, GetParam().percent), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DarkerColorTest,
    ::testing::Values(DarkerCase{"MoneyGreen", {192, 220, 192}, 40, {115, 132, 115}},
                      DarkerCase{"White", {255, 255, 255}, 40, {153, 153, 153}},
                      DarkerCase{"NoChange", {12, 34, 56}, 0, {12, 34, 56}},
                      DarkerCase{"Black", {12, 34, 56}, 100, {0, 0, 0}},
                      // 2.5, 1.5 and 0.5 round up; 0.1 rounds down.
                      DarkerCase{"HalvesRoundAway", {5, 3, 1}, 50, {2, 1, 0}},
                      DarkerCase{"HalfOfFiveAtTen", {5, 5, 1}, 10, {4, 4, 1}},
                      DarkerCase{"OutOfRangePercent", {100, 100, 100}, 150, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<DarkerCase>& info) { return info.param.name; });

TEST(MulDivTest, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(MulDiv(1, 1, 2), 1);
  EXPECT_EQ(MulDiv(-1, 1, 2), -1);
  EXPECT_EQ(MulDiv(1, -1, 2), -1);
  EXPECT_EQ(MulDiv(3, 1, -2), -2);
  EXPECT_EQ(MulDiv(7, 1, 3), 2);
  EXPECT_EQ(MulDiv(2147483647, 2, 2), 2147483647);  // the product may exceed 32 bits
  EXPECT_EQ(MulDiv(2147483647, 2, 1), -1);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

}  // namespace
}  // namespace glyphwash
