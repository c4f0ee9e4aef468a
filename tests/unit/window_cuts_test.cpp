// A file's windows cut into parts that follow each thread's pace, and always cover the window.
#include "input/window_cuts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "tuning.hpp"

namespace matchcount {
namespace {

using std::chrono::milliseconds;

// Each part's bytes, checking that the cuts run in order from at to at + length.
std::vector<std::uint64_t> part_sizes(const std::vector<std::uint64_t>& cuts, std::uint64_t at,
                                      std::uint64_t length) {
  EXPECT_EQ(cuts.front(), at);
  EXPECT_EQ(cuts.back(), at + length);
  std::vector<std::uint64_t> sizes;
  for (std::size_t p = 0; p + 1 < cuts.size(); ++p) {
    EXPECT_LE(cuts[p], cuts[p + 1]);
    sizes.push_back(cuts[p + 1] - cuts[p]);
  }
  return sizes;
}

// Tells cuts how long after the window's start each part of the window cut at `at` was done.
void took(WindowCuts& cuts, const std::vector<std::uint64_t>& at,
          const std::vector<WindowCuts::Duration>& done) {
  cuts.took(at, done);
}

// Whether no two parts differ by more than a byte.
bool equal(const std::vector<std::uint64_t>& sizes) {
  return std::ranges::max(sizes) - std::ranges::min(sizes) <= 1;
}

TEST(WindowCuts, CutsEqualPartsUntilEveryPartIsTimed) {
  WindowCuts cuts(4);
  EXPECT_TRUE(equal(part_sizes(cuts.cut(1000, 4000003), 1000, 4000003)));
  // Parts too short to tell a pace, and one part not timed, leave the parts equal.
  constexpr std::uint64_t kShort = tuning::kTimedPart - 1;
  took(cuts, {0, kShort, 2 * kShort, 3 * kShort, 4 * kShort},
       {milliseconds(1), milliseconds(9), milliseconds(1), milliseconds(1)});
  took(cuts, {0, 1000000, 2000000, 2000000, 3000000},
       {milliseconds(1), milliseconds(9), milliseconds(1), milliseconds(1)});
  EXPECT_TRUE(equal(part_sizes(cuts.cut(0, 4000000), 0, 4000000)));
}

TEST(WindowCuts, GivesASlowerThreadLessButNeverLessThanHalfAnEqualShare) {
  for (const int slower : {2, 10, 1000}) {
    WindowCuts cuts(2);
    took(cuts, {0, 1000000, 2000000}, {milliseconds(10 * slower), milliseconds(10)});
    const std::vector<std::uint64_t> sizes = part_sizes(cuts.cut(0, 3000000), 0, 3000000);
    EXPECT_LT(sizes[0], sizes[1]) << slower;
    EXPECT_GE(sizes[0], 3000000 / 2 / 2) << slower;
    // A window at an equal pace moves the share back towards an equal one, but not all the way.
    took(cuts, {0, 1000000, 2000000}, {milliseconds(10), milliseconds(10)});
    const std::vector<std::uint64_t> after = part_sizes(cuts.cut(0, 3000000), 0, 3000000);
    EXPECT_GT(after[0], sizes[0]) << slower;
    EXPECT_LT(after[0], after[1]) << slower;
  }
}

TEST(WindowCuts, CoversWindowsShorterThanTheirParts) {
  WindowCuts cuts(3);
  took(cuts, {0, 1000000, 2000000, 3000000}, {milliseconds(30), milliseconds(10), milliseconds(5)});
  for (const std::uint64_t length : {0U, 1U, 2U, 5U, 100U}) {
    std::uint64_t total = 0;
    for (const std::uint64_t size : part_sizes(cuts.cut(77, length), 77, length)) total += size;
    EXPECT_EQ(total, length);
  }
}

}  // namespace
}  // namespace matchcount
