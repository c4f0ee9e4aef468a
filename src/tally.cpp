// Counts the pairs two grouped lists share, a group at a time, in a table that stays in cache.
#include "tally.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>

namespace matchcount {
namespace {

using Values = std::span<const std::int32_t>;

// Counts, in a table indexed by the low bits of the keys, the entries of the first list, and
// then pairs each entry of the second with one left unpaired.
template <class Counter>
std::uint64_t pair_up(Values first, std::span<const Values> second, std::vector<Counter>& table,
                      const KeyRange range) {
  if (table.empty()) table.resize(std::size_t{1} << kCountBits);
  Counter* const unpaired = table.data();
  const std::uint32_t mask = (std::uint32_t{1} << kCountBits) - 1;
  for (const std::int32_t value : first) ++unpaired[range.key(value) & mask];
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
  if (first.size() > table.size() / 8) {
    std::fill(table.begin(), table.end(), Counter{0});
  } else {
    for (const std::int32_t value : first) unpaired[range.key(value) & mask] = 0;
  }
  return common;
}

// Groups the values of every part together.
Groups group_parts(std::span<const Values> parts, std::vector<std::int32_t>& into,
                   const KeyRange range) {
  into.resize(std::accumulate(parts.begin(), parts.end(), std::size_t{0},
                              [](std::size_t size, Values part) { return size + part.size(); }));
  Groups grouped{into.data(), std::vector<std::size_t>(range.groups() + 1)};
  for (const Values part : parts) count_groups(part, range, grouped.starts.data() + 1);
  for (std::size_t g = 1; g < grouped.starts.size(); ++g) {
    grouped.starts[g] += grouped.starts[g - 1];
  }
  std::vector<std::size_t> places(grouped.starts.begin(), grouped.starts.end() - 1);
  for (const Values part : parts) scatter(part, range, into.data(), places.data());
  return grouped;
}

// One thread's tables and scratch space, reused from group to group.
class Tally {
 public:
  // The pairs of values whose keys all lie in range.
  std::uint64_t count(Values first, std::span<const Values> second, const KeyRange range,
                      int depth = 0) {
    if (range.bits() <= kCountBits) {
      // Counters as narrow as the group allows, so that its table takes less of the cache.
      if (first.size() <= std::numeric_limits<std::uint16_t>::max()) {
        return pair_up(first, second, narrow_, range);
      }
      if (first.size() <= std::numeric_limits<std::uint32_t>::max()) {
        return pair_up(first, second, wide_, range);
      }
      return pair_up(first, second, widest_, range);
    }
    // Too wide a range for one table: group again, in cache, and count each group.
    Level& level = levels_.at(static_cast<std::size_t>(depth));
    const Groups first_groups = group_parts(std::span(&first, 1), level.first, range);
    const Groups second_groups = group_parts(second, level.second, range);
    std::uint64_t common = 0;
    for (std::size_t g = 0; g < range.groups(); ++g) {
      if (first_groups.group(g).empty()) continue;
      const Values part = second_groups.group(g);
      common += count(first_groups.group(g), std::span(&part, 1), within(range, g), depth + 1);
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
  std::vector<std::uint32_t> wide_;
  std::vector<std::uint64_t> widest_;
};

}  // namespace

std::uint64_t tally(const Groups& first, std::span<const Groups> second, const KeyRange range,
                    std::size_t begin, std::size_t end) {
  Tally counter{};
  std::vector<Values> parts(second.size());
  std::uint64_t common = 0;
  for (std::size_t g = begin; g < end; ++g) {
    const Values first_group = first.group(g);
    if (first_group.empty()) continue;
    for (std::size_t part = 0; part < second.size(); ++part) parts[part] = second[part].group(g);
    common += counter.count(first_group, parts, Tally::within(range, g));
  }
  return common;
}

std::vector<std::size_t> balance(const Groups& first, unsigned parts) {
  std::vector<std::size_t> cuts(parts + 1);
  const std::vector<std::size_t>& starts = first.starts;
  for (unsigned part = 1; part < parts; ++part) {
    const std::size_t entries = first.size() / parts * part;
    cuts[part] = static_cast<std::size_t>(
        std::lower_bound(starts.begin(), starts.end() - 1, entries) - starts.begin());
  }
  cuts[parts] = starts.size() - 1;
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
