// How often each value occurs in a list whose values span few keys, in a table of counters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "count/keys.hpp"
#include "count/list.hpp"
#include "platform/cache_lines.hpp"

namespace matchcount {

// A counter for each key from the smallest seen to the largest: a list of values that span few
// keys, however long, is counted in a table that stays in cache, with no list kept at all.
class Counts {
 public:
  // Whether a table spans the keys of range, and counts lists of this many values without its
  // counters overflowing.
  static bool covers(KeyRange range) { return range.span < tuning::kSmallRangeKeys; }
  static bool holds(std::size_t values) { return std::in_range<std::uint32_t>(values); }

  // A table that grows to hold what it counts.
  Counts() = default;
  // A table over these keys alone, which counts only values within them.
  explicit Counts(KeyRange keys);

  // Counts the values, if they and all counted before span at most tuning::kSmallRangeKeys keys;
  // returns whether it did. The keys are those of KeyRange{}.
  bool add(std::span<const std::int32_t> values);
  // Counts the values within the table's keys, and drops the rest.
  void add_within(std::span<const std::int32_t> values);
  // Adds another table's counts, if both together span at most tuning::kSmallRangeKeys keys;
  // returns whether it did. A counter stops at its largest value.
  bool add(const Counts& other);

  // Appends each value to list as often as it was counted.
  void expand_into(List& list) const;

  [[nodiscard]] bool empty() const { return table_.empty(); }
  // How many values the table has counted.
  [[nodiscard]] std::uint64_t total() const;
  // The keys of the values counted, from the smallest to the largest.
  [[nodiscard]] KeyRange keys() const { return {least_, most_ - least_}; }

  // The pairs this table's values and other's share.
  [[nodiscard]] std::uint64_t pairs(const Counts& other) const;

 private:
  // Whether the table can span the keys it holds and those from least to most.
  [[nodiscard]] bool fits(std::uint32_t least, std::uint32_t most) const;
  // Makes the table span at least the keys from least to most.
  void cover(std::uint32_t least, std::uint32_t most);

  std::uint32_t base_ = 0;   // the key of table_[0]
  std::uint32_t least_ = 0;  // the smallest and the largest key that may have a count
  std::uint32_t most_ = 0;
  std::vector<std::uint32_t, LineAllocator<std::uint32_t>> table_;
};

}  // namespace matchcount
