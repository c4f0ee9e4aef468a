// Counts the pairs two grouped lists share, a group at a time, in a table that stays in cache.
#include "tally.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>

#include "platform/vector.hpp"

namespace matchcount {
namespace {

using Values = std::span<const std::int32_t>;

// Counts, in a table indexed by the low bits of the keys, the entries of the first list, and
// then pairs each entry of the second with one left unpaired.
template <class Counter>
std::uint64_t pair_up(std::span<const Values> first, std::span<const Values> second,
                      std::vector<Counter>& table, const KeyRange range) {
  if (table.empty()) table.resize(std::size_t{1} << kCountBits);
  Counter* const unpaired = table.data();
  const std::uint32_t mask = (std::uint32_t{1} << kCountBits) - 1;
  std::size_t size = 0;
  for (const Values piece : first) {
    for (const std::int32_t value : piece) ++unpaired[range.key(value) & mask];
    size += piece.size();
  }
  std::uint64_t common = 0;
  for (const Values part : second) {
    for (const std::int32_t value : part) {
      Counter& left = unpaired[range.key(value) & mask];
      const bool paired = left != 0;
      common += static_cast<std::uint64_t>(paired);
      left = static_cast<Counter>(left - static_cast<Counter>(paired));
    }
  }
  // Clearing the whole table is quicker than clearing entry by entry once the group holds more
  // than about one entry in eight of its counters.
  if (size > table.size() / 8) {
    std::fill(table.begin(), table.end(), Counter{0});
  } else {
    for (const Values piece : first) {
      for (const std::int32_t value : piece) unpaired[range.key(value) & mask] = 0;
    }
  }
  return common;
}

// The sum over both tables of the smaller count of each key.
MATCHCOUNT_VECTOR_CLONES std::uint64_t smaller_counts(const std::uint16_t* firsts,
                                                      const std::uint16_t* seconds,
                                                      std::size_t size) {
  std::uint64_t common = 0;
  for (std::size_t key = 0; key < size; ++key) common += std::min(firsts[key], seconds[key]);
  return common;
}

// For groups that fill much of the table: counts both lists, each in a table of its own, and
// adds up the smaller count of each key; no loop then waits on a counter it has just changed.
// Every count must fit in 16 bits.
std::uint64_t pair_dense(std::span<const Values> first, std::span<const Values> second,
                         std::vector<std::uint16_t>& firsts, std::vector<std::uint16_t>& seconds,
                         const KeyRange range) {
  const std::uint32_t mask = (std::uint32_t{1} << kCountBits) - 1;
  for (auto* counts : {&firsts, &seconds}) {
    if (counts->empty()) counts->resize(std::size_t{1} << kCountBits);
  }
  for (const Values piece : first) {
    for (const std::int32_t value : piece) ++firsts[range.key(value) & mask];
  }
  for (const Values piece : second) {
    for (const std::int32_t value : piece) ++seconds[range.key(value) & mask];
  }
  const std::uint64_t common = smaller_counts(firsts.data(), seconds.data(), firsts.size());
  std::fill(firsts.begin(), firsts.end(), std::uint16_t{0});
  std::fill(seconds.begin(), seconds.end(), std::uint16_t{0});
  return common;
}

// One thread's tables and scratch space, reused from group to group.
class Tally {
 public:
  // The pairs of values whose keys all lie in range.
  std::uint64_t count(std::span<const Values> first, std::span<const Values> second,
                      const KeyRange range, int depth = 0) {
    if (range.bits() <= kCountBits) {
      // Counters as narrow as the group allows, so that its table takes less of the cache.
      const std::size_t size = std::accumulate(
          first.begin(), first.end(), std::size_t{0},
          [](std::size_t sum, Values piece) { return sum + piece.size(); });
      if (size <= std::numeric_limits<std::uint16_t>::max()) {
        const std::size_t second_size = std::accumulate(
            second.begin(), second.end(), std::size_t{0},
            [](std::size_t sum, Values piece) { return sum + piece.size(); });
        if (size > narrow_.size() / 8 && second_size <= std::numeric_limits<std::uint16_t>::max()) {
          return pair_dense(first, second, narrow_, narrow_seconds_, range);
        }
        return pair_up(first, second, narrow_, range);
      }
      if (size <= std::numeric_limits<std::uint32_t>::max()) {
        return pair_up(first, second, wide_, range);
      }
      return pair_up(first, second, widest_, range);
    }
    // Too wide a range for one table: group again, in cache, and count each group.
    Level& level = levels_.at(static_cast<std::size_t>(depth));
    const Groups first_groups = group_in_cache(first, range, level.first);
    const Groups second_groups = group_in_cache(second, range, level.second);
    std::uint64_t common = 0;
    for (std::size_t g = 0; g < range.groups(); ++g) {
      if (first_groups[g].size == 0) continue;
      common += count(first_groups[g].pieces, second_groups[g].pieces, within(range, g), depth + 1);
    }
    return common;
  }

  // The range of the keys of group g, which holds some, as a range of its own.
  static KeyRange within(const KeyRange range, std::size_t g) {
    const auto base = static_cast<std::uint32_t>(g << range.group_shift());
    const std::uint32_t last = (std::uint32_t{1} << range.group_shift()) - 1;
    return {range.low + base, std::min(range.span - base, last)};
  }

 private:
  // 32 bits of key need at most two levels of grouping before they can be counted.
  struct Level {
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> second;
  };
  std::array<Level, 2> levels_;
  std::vector<std::uint16_t> narrow_;
  std::vector<std::uint16_t> narrow_seconds_;
  std::vector<std::uint32_t> wide_;
  std::vector<std::uint64_t> widest_;
};

}  // namespace

std::uint64_t tally(const Groups& first, std::span<const Groups> second, const KeyRange range,
                    std::size_t begin, std::size_t end) {
  Tally counter{};
  std::vector<Values> pieces;
  std::uint64_t common = 0;
  for (std::size_t g = begin; g < end; ++g) {
    if (first[g].size == 0) continue;
    pieces.clear();
    for (const Groups& part : second) {
      pieces.insert(pieces.end(), part[g].pieces.begin(), part[g].pieces.end());
    }
    common += counter.count(first[g].pieces, pieces, Tally::within(range, g));
  }
  return common;
}

std::vector<std::size_t> balance(const Groups& first, unsigned parts) {
  std::vector<std::size_t> cuts(parts + 1, first.size());
  cuts[0] = 0;
  const std::size_t total = entries(first);
  std::size_t seen = 0;
  unsigned part = 1;
  for (std::size_t g = 0; g < first.size() && part < parts; ++g) {
    while (part < parts && seen >= total / parts * part) cuts[part++] = g;
    seen += first[g].size;
  }
  return cuts;
}

void count_keys(std::span<const std::int32_t> values, const KeyRange range, std::uint64_t* counts) {
  const std::uint32_t outside = range.span + 1;
  for (const std::int32_t value : values) ++counts[std::min(range.key(value), outside)];
}

std::uint64_t pairs(const std::uint64_t* first, const std::uint64_t* second, const KeyRange range) {
  std::uint64_t common = 0;
  for (std::size_t key = 0; key <= range.span; ++key) common += std::min(first[key], second[key]);
  return common;
}

}  // namespace matchcount
