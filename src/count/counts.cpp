// How often each value occurs in a list whose values span few keys, in a table of counters.
#include "count/counts.hpp"

#include <algorithm>
#include <array>
#include <numeric>

namespace matchcount {
namespace {

// Counts values in a table with one counter per key, from a base key up, and compares two such
// tables. Adding a list finds the range of its keys, gives up with the table untouched if old and
// new keys together span too many, then widens the table and only then counts, so that this path
// needs no bounds test. Merging another table checks and widens in the same order.
constexpr KeyRange kAllKeys{};

std::int32_t value_of(std::uint32_t key) { return static_cast<std::int32_t>(key ^ 0x80000000U); }

using tuning::kLaned;
using tuning::kLanes;

// Counts each value's key, less base, in counters, where every key below size has one: values
// outside them are dropped where kWithin, and there are none otherwise.
template <bool kWithin>
void count(std::span<const std::int32_t> values, std::uint32_t base, std::uint32_t* counters,
           std::size_t size) {
  const auto size32 = static_cast<std::uint32_t>(size);
  const auto counted = [&](std::uint32_t* into, std::int32_t value) {
    // A key below base wraps to a large number, so one comparison drops values on both sides: with
    // base 10, key 7 gives 4294967293.
    const std::uint32_t at = kAllKeys.key(value) - base;
    if (!kWithin || at < size32) ++into[at];
  };
  if (size > kLaned) {
    for (const std::int32_t value : values) counted(counters, value);
    return;
  }
  // Only the counters the table needs are cleared.
  std::array<std::uint32_t, kLaned * kLanes> lanes;  // NOLINT(*-member-init)
  std::fill_n(lanes.begin(), kLanes * size, 0);
  std::size_t at = 0;
  for (; at + kLanes <= values.size(); at += kLanes) {
    // Neighbouring values go to different lanes, so in a run of one value an increment need not
    // wait for the one just before it.
    for (std::size_t lane = 0; lane < kLanes; ++lane)
      counted(&lanes[lane * size], values[at + lane]);
  }
  for (; at < values.size(); ++at) counted(counters, values[at]);
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    for (std::size_t key = 0; key < size; ++key) counters[key] += lanes[lane * size + key];
  }
}

}  // namespace

Counts::Counts(KeyRange keys)
    : base_(keys.low), least_(keys.low), most_(keys.low + keys.span), table_(keys.span + 1) {}

bool Counts::fits(std::uint32_t least, std::uint32_t most) const {
  // An empty table's bounds are not those of any value, and counting them in could stretch the
  // range down to key 0.
  if (!table_.empty()) {
    least = std::min(least, least_);
    most = std::max(most, most_);
  }
  return most - least < tuning::kSmallRangeKeys;
}

void Counts::cover(std::uint32_t least, std::uint32_t most) {
  if (!table_.empty()) {
    least = std::min(least, least_);
    most = std::max(most, most_);
  }
  const std::uint32_t had = base_;
  const std::uint32_t had_least = least_;
  const std::uint32_t had_most = most_;
  least_ = least;
  most_ = most;
  if (!table_.empty() && least >= had && most - had < table_.size()) return;
  // Room to grow on either side, so that a range that widens little by little is seldom copied.
  const std::uint64_t wanted = std::uint64_t{most} - least + 1;
  const std::uint64_t size =
      std::min<std::uint64_t>(tuning::kSmallRangeKeys, std::max<std::uint64_t>(2 * wanted, 64));
  // Half the spare room goes below, but no further than key 0: keys 1000 to 1009 want 10 counters,
  // get 64 where the limit allows, and start at 973. The caller checks fits() first, or size -
  // wanted could wrap.
  const std::uint64_t before = std::min<std::uint64_t>(least, (size - wanted) / 2);
  // Near the top the base moves down, so that the last counter's key still fits 32 bits: 64
  // counters for key 4294967295 alone start at 4294967232.
  base_ = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(least - before, std::uint64_t{UINT32_MAX} - size + 1));
  std::vector<std::uint32_t, LineAllocator<std::uint32_t>> table(size);
  if (!table_.empty()) {
    std::copy(table_.begin() + (had_least - had), table_.begin() + (had_most - had) + 1,
              table.begin() + (had_least - base_));
  }
  table_ = std::move(table);
}

bool Counts::add(std::span<const std::int32_t> values) {
  if (values.empty()) return true;
  // The grouping's range, worked out with the widest vector instructions there are.
  const KeyRange range = key_range(values);
  const std::uint32_t least = range.low;
  const std::uint32_t most = range.low + range.span;
  if (!fits(least, most)) return false;
  cover(least, most);
  count<false>(values, base_, table_.data(), table_.size());
  return true;
}

void Counts::add_within(std::span<const std::int32_t> values) {
  count<true>(values, base_, table_.data(), table_.size());
}

bool Counts::add(const Counts& other) {
  if (other.empty()) return true;
  if (!fits(other.least_, other.most_)) return false;
  cover(other.least_, other.most_);
  // The loop ends by its break, as a test of key <= most_ would never fail where most_ is the
  // largest 32-bit key.
  for (std::uint32_t key = other.least_;; ++key) {
    std::uint32_t& counter = table_[key - base_];
    const std::uint32_t more = other.table_[key - other.base_];
    counter = more > UINT32_MAX - counter ? UINT32_MAX : counter + more;
    if (key == other.most_) break;
  }
  return true;
}

void Counts::expand_into(List& list) const {
  for (std::size_t at = 0; at < table_.size(); ++at) {
    const std::int32_t value = value_of(base_ + static_cast<std::uint32_t>(at));
    for (std::uint32_t times = table_[at]; times != 0; --times) list.push_back(value);
  }
}

std::uint64_t Counts::total() const {
  // The 64-bit zero sets the type of the sum, which may exceed 32 bits.
  return std::accumulate(table_.begin(), table_.end(), std::uint64_t{0});
}

std::uint64_t Counts::pairs(const Counts& other) const {
  std::uint64_t common = 0;
  for (std::size_t at = 0; at < table_.size(); ++at) {
    const std::uint32_t key = base_ + static_cast<std::uint32_t>(at);
    // Wraps to a large number for a key below the other table's base, so one test covers both
    // ends. Counts of 3 and 5 share 3 pairs.
    const std::uint32_t there = key - other.base_;
    if (there < other.table_.size()) common += std::min(table_[at], other.table_[there]);
  }
  return common;
}

}  // namespace matchcount
