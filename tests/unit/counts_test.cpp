// Tables of counts: growing to hold what they count, refusing wide ranges, merging and pairing.
#include "count/counts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "tuning.hpp"

namespace matchcount {
namespace {

// Checks Counts against ordinary maps of value to times seen. Values go in through add, in batches
// or as another table, and come back through expanded(), whose output is tallied again so that
// order does not matter. Pairing is checked on tables built the same way, with the sum of the
// smaller counts as the answer. Where add returns false, the table is expected to be as it was
// before the call.
std::map<std::int32_t, std::uint64_t> tally(const std::vector<std::int32_t>& values) {
  std::map<std::int32_t, std::uint64_t> counts;
  for (const std::int32_t value : values) ++counts[value];
  return counts;
}

// The entries are copied into a vector because the List ends with this call.
std::vector<std::int32_t> expanded(const Counts& counts) {
  List list(SIZE_MAX / 8);
  counts.expand_into(list);
  return {list.entries().begin(), list.entries().end()};
}

TEST(Counts, GrowsEitherWayAndGivesBackWhatItCounted) {
  std::mt19937 random(5);
  // Ranges that widen by batches, near both ends of the 32-bit values and around zero.
  for (const std::int64_t centre :
       {std::int64_t{INT32_MIN}, std::int64_t{-3}, std::int64_t{0}, std::int64_t{INT32_MAX}}) {
    Counts counts;
    std::vector<std::int32_t> all;
    for (int batch = 0; batch < 40; ++batch) {
      std::vector<std::int32_t> values;
      // The first batch holds the centre alone and the last spreads over 27,301 values, so the
      // table has to grow at both ends between batches.
      const std::int64_t width = 1 + batch * 700;
      for (int i = 0; i < 100; ++i) {
        // Worked out in 64 bits, since a centre at either end of the range would overflow 32.
        // Clamping then piles about half of such a batch onto the end value itself.
        const std::int64_t value = centre + static_cast<std::int64_t>(random() % width) - width / 2;
        values.push_back(
            static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX)));
      }
      ASSERT_TRUE(counts.add(values)) << centre << " " << batch;
      all.insert(all.end(), values.begin(), values.end());
    }
    EXPECT_EQ(tally(expanded(counts)), tally(all)) << centre;
  }
}

TEST(Counts, RefusesValuesThatSpreadTooWideAndKeepsWhatItHad) {
  Counts counts;
  ASSERT_TRUE(counts.add(std::vector<std::int32_t>{10, 10, 11}));
  // From 10 to this value there are exactly kSmallRangeKeys keys, the widest spread accepted. One
  // value more on either side, 9 or most + 1, must be refused.
  const auto most = static_cast<std::int32_t>(10 + tuning::kSmallRangeKeys - 1);
  ASSERT_TRUE(counts.add(std::vector<std::int32_t>{most}));
  EXPECT_FALSE(counts.add(std::vector<std::int32_t>{9}));
  // The 12 would fit by itself, but a refused batch must leave nothing behind, so the tally below
  // has no 12.
  EXPECT_FALSE(counts.add(std::vector<std::int32_t>{12, most + 1}));
  EXPECT_EQ(tally(expanded(counts)), tally({10, 10, 11, most}));
  Counts other;
  ASSERT_TRUE(other.add(std::vector<std::int32_t>{INT32_MIN}));
  EXPECT_FALSE(counts.add(other));
  EXPECT_EQ(tally(expanded(counts)), tally({10, 10, 11, most}));
}

TEST(Counts, MergesAndPairsLikeMultisets) {
  std::mt19937 random(11);
  for (int round = 0; round < 50; ++round) {
    const auto low = static_cast<std::int32_t>(random() % 2000) - 1000;
    // Every other round few keys, which a table counts in lanes of its own; lengths that four
    // does not divide.
    const auto width = 1 + random() % (round % 2 == 0 ? 3000 : 200);
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> second;
    for (int i = 0; i < 503; ++i) {
      first.push_back(low + static_cast<std::int32_t>(random() % width));
      // Reaches 500 values past the first list's range on both sides, so add_within meets values
      // that its table has no key for.
      second.push_back(low - 500 + static_cast<std::int32_t>(random() % (width + 1000)));
    }
    Counts one;
    Counts two;
    ASSERT_TRUE(one.add(std::span(first).first(201)));
    ASSERT_TRUE(two.add(std::span(first).subspan(201)));
    ASSERT_TRUE(one.add(two));
    // Takes its keys from the merged table, so it has to come after the merge. Values outside
    // those keys can be left out, as they have no partner in the first list.
    Counts within(one.keys());
    within.add_within(second);
    std::uint64_t expected = 0;
    const auto firsts = tally(first);
    for (const auto& [value, times] : tally(second)) {
      const auto there = firsts.find(value);
      // A value seen 3 times in one list and 5 in the other makes 3 pairs.
      if (there != firsts.end()) expected += std::min(times, there->second);
    }
    EXPECT_EQ(one.pairs(within), expected) << round;
  }
}

TEST(Counts, MergedCountersStopAtTheirLargest) {
  Counts counts;
  ASSERT_TRUE(counts.add(std::vector<std::int32_t>{7}));
  // Doubled 40 times, the one counter would wrap round to 0 without stopping.
  for (int doubling = 0; doubling < 40; ++doubling) {
    // The count reaches 2^31 after 31 doublings. The next would need 2^32, one more than 32 bits
    // hold, so it must stop at UINT32_MAX and stay there for the eight that follow.
    const Counts copy = counts;
    ASSERT_TRUE(counts.add(copy));
  }
  // Paired with itself, a table gives the smaller of two equal counts, so this reads the one
  // counter directly.
  EXPECT_EQ(counts.pairs(counts), UINT32_MAX);
}

}  // namespace
}  // namespace matchcount
