// The values of a list of any length: counted while they span few keys, held once they spread.
#include "count/list_values.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace matchcount {
namespace {

// Every value, counted or held, in order of value.
std::vector<std::int32_t> values_of(ListValues& values) {
  List list(kAnyLength);
  values.counts().expand_into(list);
  std::vector<std::int32_t> all(list.entries().begin(), list.entries().end());
  // Once values are held, the counts are still read as well, so the result doesn't depend on which
  // of the two keeps the values that came before the switch.
  if (!values.counted()) {
    for (const auto& run : values.runs()) all.insert(all.end(), run->data(), run->end());
  }
  // Sorting makes the comparison independent of arrival order, while duplicates stay, so a value
  // lost or taken twice still shows.
  std::ranges::sort(all);
  return all;
}

TEST(ListValues, CountsWhileFewKeysThenHoldsEveryValue) {
  ListValues values;
  values.add(std::vector<std::int32_t>{2, 1, 2});
  EXPECT_TRUE(values.counted());
  // From 1 to INT32_MAX is a span of about two billion keys, which ends the counting although only
  // four distinct values have come.
  values.add(std::vector<std::int32_t>{INT32_MAX, 3});
  EXPECT_FALSE(values.counted());
  values.add(std::vector<std::int32_t>{2});
  EXPECT_EQ(values_of(values), (std::vector<std::int32_t>{1, 2, 2, 2, 3, INT32_MAX}));
}

TEST(ListValues, TakesCountsOrHeldValuesAndLeavesTheOtherEmpty) {
  ListValues values;
  ListValues few;
  values.add(std::vector<std::int32_t>{1, 1});
  few.add(std::vector<std::int32_t>{2});
  values.take(few);
  EXPECT_TRUE(values.counted());
  EXPECT_EQ(values_of(values), (std::vector<std::int32_t>{1, 1, 2}));
  EXPECT_TRUE(few.counted());
  EXPECT_EQ(values_of(few), std::vector<std::int32_t>{});

  ListValues wide;
  wide.add(std::vector<std::int32_t>{INT32_MIN, INT32_MAX});
  // The values counted so far, 1, 1 and 2, must survive the change to holding that these two
  // extremes bring.
  values.take(wide);
  EXPECT_FALSE(values.counted());
  EXPECT_EQ(values_of(values), (std::vector<std::int32_t>{INT32_MIN, 1, 1, 2, INT32_MAX}));
  EXPECT_EQ(values_of(wide), std::vector<std::int32_t>{});
}

TEST(ListValues, RefusesCountsThatWouldSpreadTooWideAndKeepsBoth) {
  ListValues values;
  ListValues far;
  values.add(std::vector<std::int32_t>{-5});
  far.add(std::vector<std::int32_t>{1 << 20});
  // Together the keys would span -5 to 1048576, or 1048582 keys, for just two values.
  EXPECT_FALSE(values.add_counts(far));
  EXPECT_EQ(values_of(values), std::vector<std::int32_t>{-5});
  EXPECT_EQ(values_of(far), std::vector<std::int32_t>{1 << 20});
}

TEST(ListValues, WithinKeysCountsOnlyThoseAndNeverHolds) {
  ListValues first;
  first.add(std::vector<std::int32_t>{10, 20});
  ListValues second(first.counts().keys());
  // 9 and 21 lie just outside the first list's keys and are dropped, as are the extremes, which
  // would otherwise end the counting.
  second.add(std::vector<std::int32_t>{INT32_MIN, 9, 10, 10, 20, 21, INT32_MAX});
  EXPECT_TRUE(second.counted());
  EXPECT_EQ(values_of(second), (std::vector<std::int32_t>{10, 10, 20}));
}

}  // namespace
}  // namespace matchcount
