/*
 * Checks GrowInPlace by making the same changes to it and to a std::vector and comparing the
 * contents, and by looking at what each object holds after copies and moves. Values() copies an
 * array into a vector so that the whole of it can be compared at once.
 */
#include "util/grow_in_place.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace glyphwash {
namespace {

std::vector<std::uint32_t> Values(const GrowInPlace<std::uint32_t>& array) {
  return {array.begin(), array.end()};
}

// Grown one value and one block at a time, far past what a first buffer
// holds (a large one grows by moving its pages), it keeps every value.
TEST(GrowInPlaceTest, KeepsItsValuesAsItGrows) {
  GrowInPlace<std::uint32_t> array;
  std::vector<std::uint32_t> expected;
  std::vector<std::uint32_t> block(1000);
  // Seven steps add 1006 values, one block of 1000 and six single ones, so both ways of appending
  // meet a buffer filled to varying degrees.
  for (std::uint32_t i = 0; expected.size() < 3'000'000; ++i) {
    if (i % 7 == 0) {
      for (std::uint32_t k = 0; k < block.size(); ++k) block[k] = i * 31 + k;
      array.Append(block.data(), block.data() + block.size());
      expected.insert(expected.end(), block.begin(), block.end());
    } else {
      array.push_back(i);
      expected.push_back(i);
    }
  }
  ASSERT_EQ(Values(array), expected);

  array.erase(1);
  expected.erase(expected.begin() + 1);
  array.erase(array.size() - 1);
  expected.pop_back();
  EXPECT_EQ(Values(array), expected);

  const std::size_t room = array.capacity();
  array.clear();
  EXPECT_TRUE(array.empty());
  EXPECT_EQ(array.capacity(), room);
  // The array began with 0, 2, 3 before clear(), so three zeros show that resize() fills in new
  // values instead of uncovering old ones.
  array.resize(3);
  EXPECT_EQ(Values(array), (std::vector<std::uint32_t>{0, 0, 0}));
}

TEST(GrowInPlaceTest, CopiesAreOwnAndMovesLeaveNothingBehind) {
  GrowInPlace<std::uint32_t> original;
  for (std::uint32_t i = 0; i < 100; ++i) original.push_back(i);
  GrowInPlace<std::uint32_t> copy = original;
  copy[0] = 7;
  copy.push_back(100);
  EXPECT_EQ(original[0], 0u);
  EXPECT_EQ(original.size(), 100u);
  GrowInPlace<std::uint32_t> assigned;
  assigned.push_back(5);
  assigned = original;
  EXPECT_EQ(Values(assigned), Values(original));

  GrowInPlace<std::uint32_t> moved = std::move(copy);
  EXPECT_EQ(moved.size(), 101u);
  EXPECT_EQ(moved[0], 7u);
  EXPECT_EQ(copy.size(), 0u);  // NOLINT(bugprone-use-after-move): what a move leaves
  EXPECT_EQ(copy.data(), nullptr);
  assigned = std::move(moved);
  EXPECT_EQ(assigned.size(), 101u);
}

}  // namespace
}  // namespace glyphwash
