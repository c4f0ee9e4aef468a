// Keys: each value's offset from the smallest value of the first list, and their range.
#include "count/keys.hpp"

#include <algorithm>
#include <cstddef>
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

KeyRange sampled_range(std::span<const std::span<const std::int32_t>> parts) {
  const std::size_t values = std::accumulate(
      parts.begin(), parts.end(), std::size_t{0},
      [](std::size_t sum, std::span<const std::int32_t> part) { return sum + part.size(); });
  const std::size_t stride = std::max<std::size_t>(values / tuning::kSampled, 1);
  std::vector<std::int32_t> sample;
  sample.reserve(std::min(values, tuning::kSampled));
  // One value from each stride, at a place within it that moves from one to the next, so that
  // values laid out with a period that divides the stride are not all the sample holds.
  const auto place_in = [stride](std::size_t s) { return s * stride + (s * 2654435761U) % stride; };
  std::size_t taken = 0;
  std::size_t next = place_in(0);  // counted over all parts
  std::size_t before = 0;
  for (const auto part : parts) {
    for (; next < before + part.size() && taken < tuning::kSampled; next = place_in(++taken)) {
      sample.push_back(part[next - before]);
    }
    before += part.size();
  }
  const std::size_t apart = std::min(tuning::kSampledApart, sample.size() / 8);
  const auto least = sample.begin() + static_cast<std::ptrdiff_t>(apart);
  const auto most = sample.end() - 1 - static_cast<std::ptrdiff_t>(apart);
  const KeyRange keys;
  std::ranges::nth_element(sample, least);
  const std::uint32_t low = keys.key(*least);
  // The values from least on are no smaller, but may be moved by the second search.
  std::nth_element(least, most, sample.end());
  return {low, keys.key(*most) - low};
}

KeyRange key_range(std::span<const std::int32_t> values, Team& team) {
  std::vector<KeyRange> ranges(team.parts());
  team.run([&](unsigned part) { ranges[part] = range_of(share_of(values, part, team.parts())); });
  return std::accumulate(ranges.begin(), ranges.end(), ranges[0], joined);
}

}  // namespace matchcount
