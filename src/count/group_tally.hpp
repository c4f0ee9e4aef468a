// One thread's tally of groups, one after another, in tables reused from group to group.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>
#include <vector>

#include "count/grouping.hpp"
#include "count/keys.hpp"
#include "count/pair_tables.hpp"
#include "count/slices.hpp"
#include "tuning.hpp"

namespace matchcount {

// One thread's tables and scratch space, reused from group to group.
class GroupTally {
 public:
  // For one of `threads` threads tallying at once: their copies together stay within
  // kSlicedInAll entries, and each thread's within kSliceEntries.
  explicit GroupTally(unsigned threads)
      : slice_entries_(std::clamp(std::bit_floor(tuning::kSlicedInAll / std::max(threads, 1U)),
                                  tuning::kSliceEntries / 8, tuning::kSliceEntries)) {}

  // Room to copy groups of up to `first` and `second` entries, taken at once: copies that grew
  // from group to group would leave the heap holding each smaller one too.
  void reserve(std::size_t first, std::size_t second) {
    first_.reserve(std::min(first, slice_entries_));
    second_.reserve(std::min(second, slice_entries_));
  }

  // The pairs of a group's entries, whose keys all lie in range.
  template <class Entry>
  std::uint64_t count(Pieces<Entry> first, Pieces<Entry> second, const KeyRange range) {
    if constexpr (std::is_same_v<Entry, std::int32_t>) {
      // Too wide a range for one table: group again, in cache, and count each group. A group of
      // at most 32 - kGroupBits bits splits into groups of at most kTableBits.
      if (range.bits() > kNarrowBits) {
        // A very large group is split by its keys into slices, each grouped again on its own,
        // so that no thread holds more than a few MiB of copies however long the lists; each of
        // its pieces is first put in order of their slices.
        const std::size_t entries = size_of(first) + size_of(second);
        const std::size_t wanted = std::min(
            range.groups(), std::bit_ceil((entries + slice_entries_ - 1) / slice_entries_));
        if (wanted == 1) return count_grouped(first, second, range);
        // Slices as wide as a power of two, so that a value's slice takes a shift.
        const std::uint64_t keys = std::uint64_t{range.span} + 1;
        const auto shift = static_cast<int>(std::bit_width((keys + wanted - 1) / wanted - 1));
        const std::uint64_t width = std::uint64_t{1} << shift;
        const auto slices = static_cast<std::size_t>((keys + width - 1) / width);
        const Slices firsts = in_slices(first, range, slices, shift);
        const Slices seconds = in_slices(second, range, slices, shift);
        std::uint64_t common = 0;
        for (std::size_t slice = 0; slice < slices; ++slice) {
          const auto offset = static_cast<std::uint32_t>(slice * width);
          const auto last =
              static_cast<std::uint32_t>(std::min<std::uint64_t>(offset + width - 1, range.span));
          const KeyRange part{range.low + offset, last - offset};
          common += count_grouped(firsts[slice], seconds[slice], part);
        }
        return common;
      }
    }
    return count_in_table(first, second, range);
  }

 private:
  // The pairs of entries whose keys span at most kNarrowBits, in counters as narrow as the group
  // allows, so that its table takes less of the cache.
  template <class Entry>
  std::uint64_t count_in_table(Pieces<Entry> first, Pieces<Entry> second, const KeyRange range) {
    const std::size_t keys = std::size_t{1} << range.bits();
    const Index index{range};
    const std::size_t size = size_of(first);
    constexpr std::size_t kNarrow = std::numeric_limits<std::uint16_t>::max();
    if (size <= kNarrow) {
      if (size > keys / tuning::kDenseGroup && size_of(second) <= kNarrow) {
        return pair_dense(first, second, counters(narrow_, keys), counters(narrow_seconds_, keys),
                          index);
      }
      return pair_up(first, size, second, counters(narrow_, keys), index);
    }
    if (size <= std::numeric_limits<std::uint32_t>::max()) {
      return pair_up(first, size, second, counters(wide_, keys), index);
    }
    return pair_up(first, size, second, counters(widest_, keys), index);
  }

  // The pairs of entries whose keys lie in range, grouped again in cache; entries outside it are
  // dropped.
  std::uint64_t count_grouped(Pieces<std::int32_t> first, Pieces<std::int32_t> second,
                              const KeyRange range) {
    const Groups<std::uint16_t> first_groups = group_in_cache(first, range, first_);
    const Groups<std::uint16_t> second_groups = group_in_cache(second, range, second_);
    std::uint64_t common = 0;
    for (std::size_t g = 0; g < range.groups(); ++g) {
      if (first_groups.sizes[g] == 0) continue;
      common += count_in_table<std::uint16_t>(first_groups.group(g), second_groups.group(g),
                                              range.within(g));
    }
    return common;
  }

  std::size_t slice_entries_;
  // Groups split again in cache, as keys within their groups: half the copies of values.
  std::vector<std::uint16_t> first_;
  std::vector<std::uint16_t> second_;
  std::vector<std::uint16_t> narrow_;
  std::vector<std::uint16_t> narrow_seconds_;
  std::vector<std::uint32_t> wide_;
  std::vector<std::uint64_t> widest_;
};

}  // namespace matchcount
