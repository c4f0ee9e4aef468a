// A grouped first list given back as values, values outside a guessed range counted apart, and
// the guess at a list's range from a sample's.
#include "count/counting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "count/keys.hpp"
#include "count/list.hpp"
#include "threads/team.hpp"

namespace matchcount {
namespace {

// Compares Counting with results from plain sorting, and checks the two range helpers against
// worked numbers. A test of Counting starts a Team, builds the Counting from the first list and a
// key range, and then either reads the groups back part by part or goes on through reserve,
// add_second and tally. The lists are random, so expected pairs come from shared(), which sorts
// its own copies. The range tests need no Team: they pass in small samples or ranges and compare
// low and span.
TEST(Counting, GivesTheFirstListsGroupsBackAsItsValues) {
  // A narrow range keeps 16-bit keys within each group, the whole 32-bit range the values.
  for (const auto& [low, high] : {std::pair{-70'000, 1'000'000}, std::pair{INT32_MIN, INT32_MAX}}) {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> value(low, high);
    std::vector<std::int32_t> first(300'000);
    std::ranges::generate(first, [&] { return value(random); });
    // Both ends are put in by hand, so the range found is exactly low to high whatever was drawn,
    // and the kind of key kept does not hang on luck.
    first[0] = low;
    first[1] = high;
    Team team(3);
    const Counting counting(first, key_range(first, team), first.size(), team);
    List values(kAnyLength);
    // A part appends only its share, so the list is whole only after the last part. Entries arrive
    // by group and not in their first order, which is why both sides are sorted before they are
    // compared.
    for (unsigned part = 0; part < team.parts(); ++part) counting.append_first(part, values);
    std::vector<std::int32_t> given(values.entries().begin(), values.entries().end());
    std::ranges::sort(given);
    std::ranges::sort(first);
    EXPECT_EQ(given, first) << low;
  }
}

std::uint64_t shared(std::vector<std::int32_t> first, std::vector<std::int32_t> second) {
  std::ranges::sort(first);
  std::ranges::sort(second);
  std::vector<std::int32_t> both;
  std::ranges::set_intersection(first, second, std::back_inserter(both));
  return both.size();
}

TEST(Counting, CountsTheValuesOutsideAGuessedRangeApart) {
  using Values = std::vector<std::int32_t>;
  constexpr std::int32_t kMin = INT32_MIN;
  constexpr std::int32_t kMax = INT32_MAX;
  // These lie outside the two narrower guesses below but inside the widest, where they are counted
  // with the rest.
  Values many_far(4'000);
  std::mt19937 random(5);
  std::ranges::generate(
      many_far, [&] { return 100'000'000 + static_cast<std::int32_t>(random() % 1'000'000); });
  struct Case {
    const char* name;
    Values first_far, second_far;
  };
  const Case cases[] = {
      {"ends of the range", {kMin, kMax}, {kMax, kMin, kMin}},
      {"repeated",
       {1 << 30, 1 << 30, 1 << 30, -(1 << 30)},
       {1 << 30, 1 << 30, -(1 << 30), -(1 << 30)}},
      {"in the second list alone", {}, {kMax, 5'000'000}},
      {"in the first list alone", {kMax, 5'000'000}, {}},
      {"between the first list's, pairing with none",
       {kMin, kMax},
       {kMin + 1, 0x40000000, kMax - 1}},
      {"many, over a range of their own", many_far,
       Values(many_far.begin(), many_far.begin() + 3'000)},
  };
  // Counted in a table, in groups of 16-bit keys, and in groups of values.
  for (const std::int32_t half : {20'000, 1'000'000, 1 << 30}) {
    // Two values are enough to fix the guess: for a half of 20,000 it starts at the key of -20,000
    // and has a span of 40,000. The far values added later play no part in it.
    const Values ends{-half, half};
    const KeyRange guess = key_range(ends);
    std::uniform_int_distribution<std::int32_t> within(-half, half);
    for (const Case& test : cases) {
      Values first(200'000);
      Values second(200'000);
      std::ranges::generate(first, [&] { return within(random); });
      std::ranges::generate(second, [&] { return within(random); });
      first.insert(first.end(), test.first_far.begin(), test.first_far.end());
      second.insert(second.end(), test.second_far.begin(), test.second_far.end());
      // Shuffling spreads the far values through the lists instead of leaving them together at the
      // end.
      std::ranges::shuffle(first, random);
      std::ranges::shuffle(second, random);
      const std::uint64_t expected = shared(first, second);
      for (const unsigned threads : {1U, 3U}) {
        Team team(threads);
        Counting counting(first, guess, second.size(), team);
        counting.reserve(second.size(), team.parts());
        counting.add_second(second, team);
        // Only the first list's far values are expected here, so the case with far values in the
        // second alone expects 0. The number depends on the guess: 5,000,000 has key 5,020,000
        // against a span of 40,000 and is outside, but under the widest guess it is inside.
        EXPECT_EQ(counting.outside_values(),
                  std::ranges::count_if(test.first_far,
                                        [&](std::int32_t v) { return guess.key(v) > guess.span; }))
            << test.name;
        // The total takes in pairs among the outside values. In the repeated case, under the
        // narrower guesses, 1 << 30 gives min(3, 2) = 2 pairs and its negative min(1, 2) = 1.
        EXPECT_EQ(counting.tally(team), expected) << test.name << ", " << half << ", " << threads;
      }
    }
  }
}

TEST(KeyRange, SampledLessTheFewSmallestAndLargestValues) {
  // A sample of every value, this few: the four smallest and four largest are left out, whether
  // they lie far from the rest or among them.
  for (const std::size_t far : {4, 3}) {
    std::vector<std::int32_t> values(far, INT32_MIN);
    for (std::int32_t value = 0; value < 992; ++value) values.push_back(value);
    values.insert(values.end(), far, INT32_MAX);
    const std::span<const std::int32_t> all(values);
    // Cut unevenly, so the smallest values sit in one part and the largest in the other: leaving
    // out four at each end has to work over the parts together.
    const std::span<const std::int32_t> parts[] = {all.first(300), all.subspan(300)};
    const KeyRange range = sampled_range(parts);
    // With four far values at each end, exactly those are dropped and 0 to 991 remains. With
    // three, 0 and 991 are dropped as well, leaving 1 to 990, a span of 989.
    const auto least = static_cast<std::int32_t>(4 - far);
    EXPECT_EQ(range.low, KeyRange{}.key(least)) << far;
    EXPECT_EQ(range.span, 991 - 2 * least) << far;
  }
}

TEST(KeyRange, WidenedByAQuarterOfItsSpanEachSideWithinTheKeys) {
  struct Case {
    KeyRange range, widened;
  };
  // A quarter of 400 is 100, so 1000 to 1400 becomes 900 to 1500. From 50 there are only 50 keys
  // below, so the range starts at 0 and spans 50 + 400 + 100 = 550. The third case is cut off in
  // the same way at the top, and the whole range cannot grow.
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
