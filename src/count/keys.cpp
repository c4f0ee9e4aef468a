// Keys: each value's offset from the smallest value of the first list, and their range.
#include "count/keys.hpp"

#include <algorithm>
#include <array>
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

KeyRange sampled_range(std::span<const std::int32_t> values) {
  std::array<std::int32_t, tuning::kSampled> sample{};
  const std::size_t stride = values.size() / sample.size();
  for (std::size_t i = 0; i < sample.size(); ++i) sample[i] = values[i * stride];
  std::ranges::sort(sample);
  const KeyRange keys;
  const std::uint32_t low = keys.key(sample[tuning::kSampledApart]);
  return {low, keys.key(sample[sample.size() - 1 - tuning::kSampledApart]) - low};
}

KeyRange key_range(std::span<const std::int32_t> values, Team& team) {
  std::vector<KeyRange> ranges(team.parts());
  team.run([&](unsigned part) { ranges[part] = range_of(share_of(values, part, team.parts())); });
  return std::accumulate(ranges.begin(), ranges.end(), ranges[0], joined);
}

}  // namespace matchcount
