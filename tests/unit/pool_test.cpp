// Chunks for groups: what a supply remembers of the chunks it took, and chunks that shrink as a
// list nears its end.
#include "count/pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <utility>
#include <vector>

namespace matchcount {
namespace {

using Taken = std::pair<std::size_t, std::span<std::byte>>;

TEST(Supply, RemembersEveryChunkItTookAndWhichStreamTookIt) {
  Pool pool(4096);
  // A region given whose end is no whole chunk, before the pool's own blocks.
  std::vector<std::byte> region(100 * 1024 + 100);
  pool.add(region.data(), region.size());
  Supply supply(pool, false);
  constexpr std::size_t kStreams = 1024;
  constexpr std::size_t kExpected = std::size_t{8} << 20;
  supply.expect(kExpected, kStreams);
  std::mt19937 random(3);
  std::vector<Taken> taken;
  // Past what was expected, down to the smallest chunks.
  for (std::size_t bytes = 0; bytes < kExpected + kExpected / 8;) {
    const std::size_t stream = random() % kStreams;
    taken.emplace_back(stream, supply.take(stream));
    bytes += taken.back().second.size();
  }
  std::vector<Taken> remembered;
  supply.each_taken([&](std::size_t stream, std::span<std::byte> chunk) {
    remembered.emplace_back(stream, chunk);
  });
  ASSERT_EQ(remembered.size(), taken.size());
  for (std::size_t i = 0; i < taken.size(); ++i) {
    EXPECT_EQ(remembered[i].first, taken[i].first) << i;
    EXPECT_EQ(remembered[i].second.data(), taken[i].second.data()) << i;
    EXPECT_EQ(remembered[i].second.size(), taken[i].second.size()) << i;
  }
  // Chunks of whole lines, a power of two and at most the pool's size, that shrink as what was
  // expected runs out.
  for (std::size_t i = 0; i < taken.size(); ++i) {
    const std::size_t size = taken[i].second.size();
    EXPECT_TRUE(std::has_single_bit(size) && size % kCacheLine == 0 && size <= pool.chunk()) << i;
    if (i != 0) {
      EXPECT_LE(size, taken[i - 1].second.size()) << i;
    }
  }
  EXPECT_EQ(taken.front().second.size(), pool.chunk());
  EXPECT_LT(taken.back().second.size(), pool.chunk() / 8);

  // Whole lines, apart from each other, and inside the region or clear of it.
  std::ranges::sort(taken, {}, [](const Taken& one) { return one.second.data(); });
  const std::byte* const region_end = region.data() + region.size();
  for (std::size_t i = 0; i < taken.size(); ++i) {
    const std::span<std::byte> chunk = taken[i].second;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(chunk.data()) % kCacheLine, 0U);
    if (i + 1 < taken.size()) {
      EXPECT_LE(chunk.data() + chunk.size(), taken[i + 1].second.data());
    }
    if (chunk.data() >= region.data() && chunk.data() < region_end) {
      EXPECT_LE(chunk.data() + chunk.size(), region_end);
    }
  }
}

// Streams that fill at the same pace, a line at a time, up to what was expected: whatever the
// number of streams, their part-filled last chunks leave less than two lines each unused.
TEST(Supply, LastChunksOfStreamsFilledAlikeAreShort) {
  for (const std::size_t streams : {std::size_t{16}, std::size_t{1024}, std::size_t{15 * 1024}}) {
    Pool pool(2048);
    Supply supply(pool, false);
    const std::size_t expected = streams * 100 * kCacheLine;
    supply.expect(expected, streams);
    std::vector<std::size_t> room(streams, 0);
    for (std::size_t written = 0; written < expected; written += kCacheLine) {
      const std::size_t stream = written / kCacheLine % streams;
      if (room[stream] == 0) room[stream] = supply.take(stream).size();
      room[stream] -= kCacheLine;
    }
    std::size_t unused = 0;
    for (const std::size_t left : room) unused += left;
    EXPECT_LT(unused, streams * 2 * kCacheLine) << streams << " streams";
  }
}

}  // namespace
}  // namespace matchcount
