// Keys, and the grouping of values by the high bits of their keys.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace matchcount {

// Values are counted in a table indexed by the low bits of their keys: at most 2^kCountBits
// counters, which stay in a core's L2 cache.
constexpr int kCountBits = 15;
// The most bits one grouping pass tells groups apart by. A scatter to 1024 output streams costs
// about as much per value as one to 16.
constexpr int kGroupBits = 10;

// A value's key is its offset from the smallest value of the first list, in the order of the
// values; keys past span cannot pair with anything there.
struct KeyRange {
  std::uint32_t low = 0;
  std::uint32_t span = 0;  // the largest key

  [[nodiscard]] std::uint32_t key(std::int32_t value) const {
    return (static_cast<std::uint32_t>(value) ^ 0x80000000U) - low;
  }
  [[nodiscard]] int bits() const { return static_cast<int>(std::bit_width(span)); }
  // Only as many group bits as leave at most kCountBits to count, so that a short list over a
  // wide range does not pay for a large index of groups. Groups whose keys span more than that
  // are split again, in cache, when they are counted.
  [[nodiscard]] int group_bits() const { return std::clamp(bits() - kCountBits, 0, kGroupBits); }
  // A key's group is key >> group_shift().
  [[nodiscard]] int group_shift() const { return bits() - group_bits(); }
  [[nodiscard]] std::size_t groups() const { return std::size_t{1} << group_bits(); }
};

// The range of the keys of these values, the smallest at key 0.
KeyRange key_range(std::span<const std::int32_t> values);
// The range that covers both.
KeyRange cover(KeyRange one, KeyRange other);

// Values in order of their groups.
struct Groups {
  const std::int32_t* values = nullptr;
  std::vector<std::size_t> starts;  // group g is values[starts[g]] up to values[starts[g + 1]]

  [[nodiscard]] std::size_t size() const { return starts.back(); }
  [[nodiscard]] std::span<const std::int32_t> group(std::size_t g) const {
    return {values + starts[g], values + starts[g + 1]};
  }
};

// Adds to sizes[g] how many of the values with keys in range fall in group g.
void count_groups(std::span<const std::int32_t> values, KeyRange range, std::size_t* sizes);

// Writes each value with a key in range to into[places[g]], for its group g, and advances
// places[g]; values out of range are dropped.
void scatter(std::span<const std::int32_t> values, KeyRange range, std::int32_t* into,
             std::size_t* places);

// Groups the values whose keys lie in range into `into`, stably, on `parts` threads, and drops
// the rest: those cannot pair with anything in the first list. `into` has room for all values.
Groups group(std::span<const std::int32_t> values, std::int32_t* into, KeyRange range,
             unsigned parts = 1);

}  // namespace matchcount
