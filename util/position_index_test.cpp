#include "util/position_index.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace glyphwash {
namespace {

using Position = PositionIndex::Position;

// Keys are small numbers held by position, as a row store holds names. The
// hash functions range from good to a constant, so that long runs, runs that
// wrap around the end and erases inside them all happen.
struct Owner {
  std::vector<int> key_at;  // key of each position
  PositionIndex index;
  std::size_t (*hash)(int);

  Position Insert(int key) {
    const auto position = static_cast<Position>(key_at.size());
    key_at.push_back(key);
    const Position had =
        index.Insert(hash(key), position, [&](Position p) { return key_at[p] == key; });
    if (had != PositionIndex::kNone) key_at.pop_back();
    return had;
  }
  Position Find(int key) const {
    return index.Find(hash(key), [&](Position p) { return key_at[p] == key; });
  }
};

std::size_t Spread(int key) { return std::hash<int>{}(key)*0x9E3779B97F4A7C15ull; }
std::size_t FewValues(int key) { return static_cast<std::size_t>(key % 5) * 7 + 13; }
std::size_t HighEnd(int key) { return 0xFFFFFFF0u + static_cast<std::size_t>(key % 3); }
std::size_t Constant(int) { return 42; }

class PositionIndexTest : public ::testing::TestWithParam<std::size_t (*)(int)> {};

TEST_P(PositionIndexTest, AgreesWithAMapThroughInsertsAndErases) {
  std::mt19937 rng(7);
  Owner owner{{}, {}, GetParam()};
  std::map<int, Position> expected;  // key -> position
  for (int step = 0; step < 6000; ++step) {
    const int key = std::uniform_int_distribution<int>(0, 300)(rng);
    if (rng() % 3 != 0) {
      const Position had = owner.Insert(key);
      const auto it = expected.find(key);
      ASSERT_EQ(had, it == expected.end() ? PositionIndex::kNone : it->second) << step;
      if (it == expected.end()) expected[key] = static_cast<Position>(owner.key_at.size() - 1);
    } else if (const auto it = expected.find(key); it != expected.end()) {
      ASSERT_TRUE(owner.index.Erase(owner.hash(key), it->second)) << step;
      expected.erase(it);
    } else {
      ASSERT_FALSE(owner.index.Erase(owner.hash(key), PositionIndex::kNone - 1)) << step;
    }
    ASSERT_EQ(owner.index.Size(), expected.size());
    if (step % 97 == 0) {
      for (int k = 0; k <= 300; ++k) {
        const auto it = expected.find(k);
        ASSERT_EQ(owner.Find(k), it == expected.end() ? PositionIndex::kNone : it->second)
            << "step " << step << " key " << k;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Hashes, PositionIndexTest,
                         ::testing::Values(&Spread, &FewValues, &HighEnd, &Constant));

TEST(PositionIndex, RenumberAllKeepsTheKeys) {
  Owner owner{{}, {}, &Spread};
  for (int key = 0; key < 100; ++key) ASSERT_EQ(owner.Insert(key), PositionIndex::kNone);
  // The owner reverses its entries.
  std::vector<int> reversed(owner.key_at.rbegin(), owner.key_at.rend());
  owner.key_at = reversed;
  owner.index.RenumberAll([](Position p) { return 99 - p; });
  for (int key = 0; key < 100; ++key) EXPECT_EQ(owner.Find(key), static_cast<Position>(99 - key));
}

TEST(PositionIndex, EmptyAndClearedIndexFindNothing) {
  Owner owner{{}, {}, &Spread};
  EXPECT_EQ(owner.Find(1), PositionIndex::kNone);
  EXPECT_FALSE(owner.index.Erase(Spread(1), 0));
  owner.Insert(1);
  owner.index.Clear();
  owner.key_at.clear();
  EXPECT_EQ(owner.Find(1), PositionIndex::kNone);
  EXPECT_EQ(owner.index.Size(), 0u);
  EXPECT_EQ(owner.Insert(1), PositionIndex::kNone);
}

}  // namespace
}  // namespace glyphwash
