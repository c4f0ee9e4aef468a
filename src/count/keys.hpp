// Keys: each value's offset from the smallest value of the first list, and their range.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "threads/team.hpp"
#include "tuning.hpp"

namespace matchcount {

// Groups whose keys span at most this many bits keep each value as its key within the group, in
// 16 bits; wider ones keep the value itself.
constexpr int kNarrowBits = 16;

// A value's key is its offset from the smallest value of the first list, in the order of the
// values; keys past span cannot pair with anything there.
struct KeyRange {
  std::uint32_t low = 0;
  std::uint32_t span = 0;  // the largest key

  // Flipping the sign bit is adding it, so a key takes one addition once the sum is hoisted.
  [[nodiscard]] std::uint32_t key(std::int32_t value) const {
    return static_cast<std::uint32_t>(value) + (0x80000000U - low);
  }
  // The value whose key this is.
  [[nodiscard]] std::int32_t value(std::uint32_t key) const {
    return static_cast<std::int32_t>(key - (0x80000000U - low));
  }
  [[nodiscard]] int bits() const { return static_cast<int>(std::bit_width(span)); }
  // Only as many group bits as leave at most kTableBits to count, so that a short list over a
  // wide range does not pay for a large index of groups; at most kGroupBits, so that a range
  // wider than both leaves more to count in each group.
  [[nodiscard]] int group_bits() const {
    return std::clamp(bits() - tuning::kTableBits, 0, tuning::kGroupBits);
  }
  // A key's group is key >> group_shift().
  [[nodiscard]] int group_shift() const { return bits() - group_bits(); }
  [[nodiscard]] std::size_t groups() const { return std::size_t{1} << group_bits(); }
  // Whether groups keep 16-bit keys rather than values.
  [[nodiscard]] bool narrow() const { return group_shift() <= kNarrowBits; }
  // The range of the keys of group g, which holds some, as a range of its own.
  [[nodiscard]] KeyRange within(std::size_t g) const {
    const auto base = static_cast<std::uint32_t>(g << group_shift());
    const std::uint32_t last = (std::uint32_t{1} << group_shift()) - 1;
    return {low + base, std::min(span - base, last)};
  }
};

// The range that covers both.
inline KeyRange joined(KeyRange one, KeyRange other) {
  const std::uint32_t low = std::min(one.low, other.low);
  const std::uint32_t high = std::max(one.low + one.span, other.low + other.span);
  return {low, high - low};
}

// The range a quarter of its span wider on each side, within the keys there are: a guess at the
// range of a list of which range is a sample's.
inline KeyRange widened(KeyRange range) {
  const std::uint32_t more = range.span / 4;
  const std::uint32_t high = range.low + range.span;
  const std::uint32_t low = range.low - std::min(range.low, more);
  return {low, high + std::min(UINT32_MAX - high, more) - low};
}

// The range of the keys of these values, the smallest at key 0: on this thread, or on a team.
KeyRange key_range(std::span<const std::int32_t> values);
KeyRange key_range(std::span<const std::int32_t> values, Team& team);
// The range of the keys of a sample of up to tuning::kSampled values spread evenly over the
// parts' values, of which there is at least one, less up to tuning::kSampledApart of the
// sample's smallest and largest, which may lie far from the rest: a list's ends often hold
// sentinels.
KeyRange sampled_range(std::span<const std::span<const std::int32_t>> parts);

}  // namespace matchcount
