// A first list's values outside the range it is grouped on, and the second list's that pair with
// them, counted apart.
#include "count/outside.hpp"

#include <algorithm>
#include <bit>
#include <iterator>

namespace matchcount {
namespace {

// Bits of the filter for each value, so that about one lookup in 16 of a value not there
// passes it; a filter of at most 2^16 bits, 8 KiB, stays in the first-level cache.
constexpr std::size_t kFilterBitsEach = 16;
constexpr int kMostFilterBits = 16;

}  // namespace

OutsideValues::OutsideValues(std::vector<std::int32_t> values) {
  std::ranges::sort(values);
  for (const std::int32_t value : values) {
    if (!values_.empty() && values_.back() == value) {
      ++times_.back();
    } else {
      values_.push_back(value);
      times_.push_back(1);
    }
  }
  filter_bits_ = std::clamp(static_cast<int>(std::bit_width(values_.size() * kFilterBitsEach)), 6,
                            kMostFilterBits);
  filter_.assign((std::size_t{1} << filter_bits_) / 64, 0);
  for (const std::int32_t value : values_) {
    const std::uint32_t bit = filter_bit(value);
    filter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
}

std::optional<std::size_t> OutsideValues::search(std::int32_t value) const {
  const auto at = std::ranges::lower_bound(values_, value);
  if (at == values_.end() || *at != value) return std::nullopt;
  return static_cast<std::size_t>(at - values_.begin());
}

std::uint64_t OutsideValues::pairs(std::span<const std::uint64_t> counts) const {
  std::uint64_t common = 0;
  for (std::size_t place = 0; place < counts.size(); ++place) {
    common += std::min(times_[place], counts[place]);
  }
  return common;
}

void add_to(Outside& outside, const Outside& part) {
  outside.kept.insert(outside.kept.end(), part.kept.begin(), part.kept.end());
  outside.counts.resize(std::max(outside.counts.size(), part.counts.size()));
  for (std::size_t place = 0; place < part.counts.size(); ++place) {
    outside.counts[place] += part.counts[place];
  }
}

std::vector<std::int32_t> values_outside(std::span<const std::int32_t> values, KeyRange range) {
  std::vector<std::int32_t> outside;
  std::ranges::copy_if(values, std::back_inserter(outside),
                       [range](std::int32_t value) { return range.key(value) > range.span; });
  return outside;
}

void count_outside(std::span<const std::int32_t> values, KeyRange range, Outside& outside) {
  outside.counts.resize(outside.of->size());
  for (const std::int32_t value : values) {
    if (range.key(value) <= range.span) continue;
    if (const auto place = outside.of->find(value)) ++outside.counts[*place];
  }
}

}  // namespace matchcount
