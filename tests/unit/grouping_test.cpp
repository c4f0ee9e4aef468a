// Grouping into chunks: a list whose groups begin in the room another list's groups left; and a
// wide group's pieces put in order of their slices.
#include "count/grouping.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "count/slices.hpp"

namespace matchcount {
namespace {

// Over the whole 32-bit range, groups keep the values themselves.
constexpr KeyRange kWhole{0, UINT32_MAX};

std::vector<std::vector<std::int32_t>> by_group(std::span<const std::int32_t> values) {
  std::vector<std::vector<std::int32_t>> groups(kWhole.groups());
  for (const std::int32_t value : values) {
    groups[kWhole.key(value) >> kWhole.group_shift()].push_back(value);
  }
  for (auto& group : groups) std::ranges::sort(group);
  return groups;
}

std::vector<std::vector<std::int32_t>> by_group(const Groups<std::int32_t>& groups) {
  std::vector<std::vector<std::int32_t>> entries(groups.count());
  for (std::size_t g = 0; g < groups.count(); ++g) {
    for (const auto piece : groups.group(g)) {
      entries[g].insert(entries[g].end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(entries[g].size(), groups.sizes[g]) << g;
    std::ranges::sort(entries[g]);
  }
  return entries;
}

// Sorted lists: each group's stream stops long before its list ends, and leaves most of its last
// chunk unused. One group of the second list outgrows its room and goes on in chunks.
TEST(Scatter, ASecondListBeginsItsGroupsInTheRoomTheFirstLeft) {
  std::vector<std::int32_t> first;
  std::vector<std::int32_t> second;
  for (std::int64_t i = 0; i < 20000; ++i) {
    first.push_back(static_cast<std::int32_t>(INT32_MIN + i * 214748));
    second.push_back(static_cast<std::int32_t>(INT32_MIN + i * 214748 + 7));
  }
  const std::int32_t crowded = second[5000];
  second.insert(second.end(), 3000, crowded);

  Pool pool(4096);
  Buffers<std::int32_t> buffers(kWhole, 1);
  Scatter<std::int32_t> first_scatter(kWhole, pool, false, buffers.of(0));
  first_scatter.add(first);
  const Groups<std::int32_t> first_groups = first_scatter.finish();
  const std::vector<std::span<std::int32_t>> room = first_scatter.room();
  Scatter<std::int32_t> second_scatter(kWhole, pool, false, buffers.of(0));
  second_scatter.start_in(room);
  second_scatter.add(second);
  const Groups<std::int32_t> second_groups = second_scatter.finish();

  EXPECT_EQ(by_group(first_groups), by_group(first));
  EXPECT_EQ(by_group(second_groups), by_group(second));

  // Each group with room and entries of the second list starts there, on a whole line.
  std::size_t begun_in_room = 0;
  for (std::size_t g = 0; g < room.size(); ++g) {
    if (room[g].empty() || second_groups.sizes[g] == 0) continue;
    EXPECT_EQ(second_groups.group(g).front().data(), room[g].data()) << g;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(room[g].data()) % kCacheLine, 0U) << g;
    ++begun_in_room;
  }
  EXPECT_GT(begun_in_room, room.size() / 2);
  const std::size_t crowded_group = kWhole.key(crowded) >> kWhole.group_shift();
  EXPECT_GT(second_groups.group(crowded_group).size(), 1U);

  // No two pieces of either list share an entry.
  std::vector<std::pair<const std::int32_t*, const std::int32_t*>> pieces;
  for (const Groups<std::int32_t>* groups : {&first_groups, &second_groups}) {
    for (const auto piece : groups->pieces) {
      pieces.emplace_back(piece.data(), piece.data() + piece.size());
    }
  }
  std::ranges::sort(pieces);
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    EXPECT_LE(pieces[i - 1].second, pieces[i].first) << i;
  }
}

// A group's full buffer is several cache lines; where chunks are shorter, it goes out over as
// many as it needs, streamed or not, and the entries left in it at the end go out too.
TEST(Scatter, AFullBufferGoesOutOverChunksShorterThanIt) {
  std::vector<std::int32_t> values;
  for (std::int32_t i = 0; i < 5000; ++i) {
    values.push_back(INT32_MIN + ((i % 3) << kWhole.group_shift()) + i);
  }
  for (const std::size_t chunk : {kCacheLine, 2 * kCacheLine, std::size_t{4096}}) {
    for (const bool streaming : {false, true}) {
      Pool pool(chunk);
      Buffers<std::int32_t> buffers(kWhole, 1);
      Scatter<std::int32_t> scatter(kWhole, pool, streaming, buffers.of(0));
      scatter.add(values);
      EXPECT_EQ(by_group(scatter.finish()), by_group(values)) << chunk << " " << streaming;
    }
  }
}

TEST(InSlices, PutsEachPiecesValuesTogetherByTheirSlices) {
  std::mt19937 random(3);
  const KeyRange range{KeyRange{}.key(-1000), 99'999};
  constexpr int kShift = 15;  // four slices, the last shorter than the rest
  // Pieces of several lengths, an empty one among them, in storage of their own.
  std::vector<std::vector<std::int32_t>> storage;
  std::vector<std::int32_t> given;
  for (const std::size_t length : {1000, 0, 1, 4096, 333}) {
    std::vector<std::int32_t>& piece = storage.emplace_back(length);
    for (std::int32_t& value : piece) value = -1000 + static_cast<std::int32_t>(random() % 100'000);
    given.insert(given.end(), piece.begin(), piece.end());
  }
  const std::vector<std::span<const std::int32_t>> pieces(storage.begin(), storage.end());
  const Slices sliced = in_slices(pieces, range, 4, kShift);
  ASSERT_EQ(sliced.size(), 4U);
  std::vector<std::int32_t> found;
  for (std::size_t slice = 0; slice < sliced.size(); ++slice) {
    for (const auto piece : sliced[slice]) {
      for (const std::int32_t value : piece) {
        EXPECT_EQ(range.key(value) >> kShift, slice) << value;
        found.push_back(value);
      }
    }
  }
  std::ranges::sort(found);
  std::ranges::sort(given);
  EXPECT_EQ(found, given);
}

}  // namespace
}  // namespace matchcount
