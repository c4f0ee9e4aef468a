// A file's windows cut into parts that follow each thread's pace, and always cover the window.
#include "window_cuts.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "sizes.hpp"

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

TEST(WindowCuts, CutsEqualPartsUntilEveryPartIsTimed) {
  WindowCuts cuts(4);
  EXPECT_EQ(part_sizes(cuts.cut(1000, 4000000), 1000, 4000000),
            (std::vector<std::uint64_t>{1000000, 1000000, 1000000, 1000000}));
  // Parts too short to tell a pace, and one part not timed, leave the parts equal.
  constexpr std::uint64_t kShort = sizes::kTimedPart - 1;
  cuts.took({0, kShort, 2 * kShort, 3 * kShort, 4 * kShort},
            {milliseconds(1), milliseconds(9), milliseconds(1), milliseconds(1)});
  cuts.took({0, 1000000, 2000000, 2000000, 3000000},
            {milliseconds(1), milliseconds(9), milliseconds(1), milliseconds(1)});
  EXPECT_EQ(part_sizes(cuts.cut(0, 4000000), 0, 4000000),
            (std::vector<std::uint64_t>{1000000, 1000000, 1000000, 1000000}));
}

TEST(WindowCuts, GivesASlowerThreadLessAndNeverLessThanHalfItsShare) {
  WindowCuts cuts(2);
  // The first part took twice as long as the second for the same bytes.
  cuts.took({0, 1000000, 2000000}, {milliseconds(20), milliseconds(10)});
  std::vector<std::uint64_t> sizes = part_sizes(cuts.cut(0, 3000000), 0, 3000000);
  EXPECT_NEAR(static_cast<double>(sizes[0]), 1000000, 1);
  EXPECT_NEAR(static_cast<double>(sizes[1]), 2000000, 1);
  // A part ten times slower still gets half an equal share, and one window moves the pace only
  // half way towards its own.
  WindowCuts stalled(2);
  stalled.took({0, 1000000, 2000000}, {milliseconds(100), milliseconds(10)});
  sizes = part_sizes(stalled.cut(0, 4000000), 0, 4000000);
  EXPECT_EQ(sizes[0], 1000000U);
  stalled.took({0, 1000000, 2000000}, {milliseconds(10), milliseconds(10)});
  sizes = part_sizes(stalled.cut(0, 4000000), 0, 4000000);
  EXPECT_GT(sizes[0], 1000000U);
  EXPECT_LT(sizes[0], 2000000U);
}

TEST(WindowCuts, CoversWindowsShorterThanTheirParts) {
  WindowCuts cuts(3);
  cuts.took({0, 1000000, 2000000, 3000000}, {milliseconds(30), milliseconds(10), milliseconds(5)});
  for (const std::uint64_t length : {0U, 1U, 2U, 5U, 100U}) {
    std::uint64_t total = 0;
    for (const std::uint64_t size : part_sizes(cuts.cut(77, length), 77, length)) total += size;
    EXPECT_EQ(total, length);
  }
}

}  // namespace
}  // namespace matchcount
