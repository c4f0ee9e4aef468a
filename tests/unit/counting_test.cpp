// A grouped first list given back as values, and the guess at a list's range from a sample's.
#include "count/counting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "count/keys.hpp"
#include "count/list.hpp"
#include "threads/team.hpp"

namespace matchcount {
namespace {

TEST(Counting, GivesTheFirstListsGroupsBackAsItsValues) {
  // A narrow range keeps 16-bit keys within each group, the whole 32-bit range the values.
  for (const auto& [low, high] : {std::pair{-70'000, 1'000'000}, std::pair{INT32_MIN, INT32_MAX}}) {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> value(low, high);
    std::vector<std::int32_t> first(300'000);
    std::ranges::generate(first, [&] { return value(random); });
    first[0] = low;
    first[1] = high;
    Team team(3);
    const Counting counting(first, key_range(first, team), first.size(), team);
    List values(kAnyLength);
    for (unsigned part = 0; part < team.parts(); ++part) counting.append_first(part, values);
    std::vector<std::int32_t> given(values.entries().begin(), values.entries().end());
    std::ranges::sort(given);
    std::ranges::sort(first);
    EXPECT_EQ(given, first) << low;
  }
}

TEST(KeyRange, WidenedByAQuarterOfItsSpanEachSideWithinTheKeys) {
  struct Case {
    KeyRange range, widened;
  };
  for (const Case& test : {Case{{1000, 400}, {900, 600}}, Case{{50, 400}, {0, 550}},
                           Case{{UINT32_MAX - 450, 400}, {UINT32_MAX - 550, 550}},
                           Case{{0, UINT32_MAX}, {0, UINT32_MAX}}}) {
    const KeyRange widened_range = widened(test.range);
    EXPECT_EQ(widened_range.low, test.widened.low) << test.range.low;
    EXPECT_EQ(widened_range.span, test.widened.span) << test.range.low;
  }
}

}  // namespace
}  // namespace matchcount
