// A first list's values outside the range it is grouped on, and the second list's that pair with
// them, counted apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "count/keys.hpp"

namespace matchcount {

// The values of a first list that lie outside the range of its groups, such as a few far from
// the rest that a range guessed from a sample leaves out: each value once, with how often the
// list holds it. The second list's values outside the range are looked up among them, behind a
// filter of bits that turns most of those away without a search.
class OutsideValues {
 public:
  OutsideValues() = default;
  explicit OutsideValues(std::vector<std::int32_t> values);

  [[nodiscard]] bool empty() const { return values_.empty(); }
  // How many different values there are.
  [[nodiscard]] std::size_t size() const { return values_.size(); }
  // The place of value among them, if it is one.
  [[nodiscard]] std::optional<std::size_t> find(std::int32_t value) const {
    const std::uint32_t bit = filter_bit(value);
    if ((filter_[bit / 64] >> (bit % 64) & 1) == 0) return std::nullopt;
    return search(value);
  }
  // The pairs they make with a second list that holds the value at each place counts[place]
  // times.
  [[nodiscard]] std::uint64_t pairs(std::span<const std::uint64_t> counts) const;

 private:
  [[nodiscard]] std::uint32_t filter_bit(std::int32_t value) const {
    // Fibonacci hashing: the top bits of the product spread nearby values apart.
    return static_cast<std::uint32_t>(static_cast<std::uint32_t>(value) * 0x9E3779B1U) >>
           (32 - filter_bits_);
  }
  [[nodiscard]] std::optional<std::size_t> search(std::int32_t value) const;

  std::vector<std::int32_t> values_;  // in order
  std::vector<std::uint64_t> times_;  // how often the list holds each
  int filter_bits_ = 1;
  std::vector<std::uint64_t> filter_ = std::vector<std::uint64_t>(1);
};

// What a grouping keeps of the values outside its range, rather than drop them: the values
// themselves, where they are a first list's; or where they are a second list's, how often each
// of the first list's values outside the range came.
struct Outside {
  const OutsideValues* of = nullptr;
  std::vector<std::int32_t> kept;
  std::vector<std::uint64_t> counts;  // for each of of's values
};

// Adds what a part of the same list kept.
void add_to(Outside& outside, const Outside& part);

// The values whose keys lie outside range, for a first list that is counted rather than grouped.
std::vector<std::int32_t> values_outside(std::span<const std::int32_t> values, KeyRange range);
// Counts the values whose keys lie outside range and which are among outside.of's, for a second
// list that is counted rather than grouped.
void count_outside(std::span<const std::int32_t> values, KeyRange range, Outside& outside);

}  // namespace matchcount
