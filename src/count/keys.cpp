// Keys: each value's offset from the smallest value of the first list, and their range.
#include "count/keys.hpp"

#include <numeric>
#include <vector>

#include "count/loops.hpp"

namespace matchcount {
namespace {

// With the widest vector instructions there are.
KeyRange range_of(std::span<const std::int32_t> values) {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  best_loops().keys_between(values.data(), values.size(), low, high);
  return {low, high - low};
}

}  // namespace

KeyRange key_range(std::span<const std::int32_t> values) { return range_of(values); }

KeyRange key_range(std::span<const std::int32_t> values, Team& team) {
  std::vector<KeyRange> ranges(team.parts());
  team.run([&](unsigned part) { ranges[part] = range_of(share_of(values, part, team.parts())); });
  return std::accumulate(ranges.begin(), ranges.end(), ranges[0], joined);
}

}  // namespace matchcount
