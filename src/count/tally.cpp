// Counts the pairs two grouped lists share, a group at a time, in a table that stays in cache.
#include "count/tally.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>

#include "count/loops.hpp"
#include "sizes.hpp"

namespace matchcount {
namespace {

template <class Entry>
using Pieces = std::span<const std::span<const Entry>>;

// A group's entry as an index into its table: a 16-bit entry is its key within the group
// already; a value is turned into one.
struct Index {
  KeyRange range;
  std::uint32_t operator()(std::uint16_t key) const { return key; }
  std::uint32_t operator()(std::int32_t value) const { return range.key(value); }
};

template <class Entry>
std::size_t size_of(Pieces<Entry> pieces) {
  return std::accumulate(
      pieces.begin(), pieces.end(), std::size_t{0},
      [](std::size_t sum, std::span<const Entry> piece) { return sum + piece.size(); });
}

// Counts, in a table, the entries of the first list, and then pairs each entry of the second
// with one left unpaired; clears the table again.
template <class Counter, class Entry>
std::uint64_t pair_up(Pieces<Entry> first, std::size_t size, Pieces<Entry> second,
                      std::span<Counter> table, const Index index) {
  for (const auto piece : first) {
    for (const Entry entry : piece) ++table[index(entry)];
  }
  std::uint64_t common = 0;
  for (const auto piece : second) {
    for (const Entry entry : piece) {
      Counter& left = table[index(entry)];
      const bool paired = left != 0;
      common += static_cast<std::uint64_t>(paired);
      left = static_cast<Counter>(left - static_cast<Counter>(paired));
    }
  }
  // Clearing the whole table is quicker than clearing entry by entry once the group holds more
  // than about one entry in eight of its counters.
  if (size > table.size() / 8) {
    std::fill(table.begin(), table.end(), Counter{0});
  } else {
    for (const auto piece : first) {
      for (const Entry entry : piece) table[index(entry)] = 0;
    }
  }
  return common;
}

// For groups that fill much of the table: counts both lists, each in a table of its own, and
// adds up the smaller count of each key; no loop then waits on a counter it has just changed.
// Every count must fit in 16 bits.
template <class Entry>
std::uint64_t pair_dense(Pieces<Entry> first, Pieces<Entry> second, std::span<std::uint16_t> firsts,
                         std::span<std::uint16_t> seconds, const Index index) {
  // The two lists are counted side by side: each count waits on the one before it in the same
  // table, if they share a key, and never on the other list's.
  const std::size_t pieces = std::max(first.size(), second.size());
  for (std::size_t p = 0; p < pieces; ++p) {
    const std::span<const Entry> one = p < first.size() ? first[p] : std::span<const Entry>();
    const std::span<const Entry> other = p < second.size() ? second[p] : std::span<const Entry>();
    const std::size_t both = std::min(one.size(), other.size());
    for (std::size_t i = 0; i < both; ++i) {
      ++firsts[index(one[i])];
      ++seconds[index(other[i])];
    }
    for (const Entry entry : one.subspan(both)) ++firsts[index(entry)];
    for (const Entry entry : other.subspan(both)) ++seconds[index(entry)];
  }
  const std::uint64_t common =
      best_loops().smaller_counts(firsts.data(), seconds.data(), firsts.size());
  std::fill(firsts.begin(), firsts.end(), std::uint16_t{0});
  std::fill(seconds.begin(), seconds.end(), std::uint16_t{0});
  return common;
}

// The first `size` counters of a table kept from group to group, all zero.
template <class Counter>
std::span<Counter> counters(std::vector<Counter>& table, std::size_t size) {
  if (table.size() < size) table.resize(size);
  return {table.data(), size};
}

// One thread's tables and scratch space, reused from group to group.
class Tally {
 public:
  // For one of `threads` threads tallying at once: their copies together stay within
  // kSlicedInAll entries, and each thread's within kSliceEntries.
  explicit Tally(unsigned threads)
      : slice_entries_(std::clamp(std::bit_floor(sizes::kSlicedInAll / std::max(threads, 1U)),
                                  sizes::kSliceEntries / 8, sizes::kSliceEntries)) {}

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
      // at most 32 - kGroupBits bits splits into groups of at most kCountBits.
      if (range.bits() > kNarrowBits) {
        // A very large group is split by its keys into slices, each grouped again on its own,
        // so that no thread holds more than a few MiB of copies however long the lists.
        const std::size_t entries = size_of(first) + size_of(second);
        const std::size_t slices = std::min(
            range.groups(), std::bit_ceil((entries + slice_entries_ - 1) / slice_entries_));
        const std::uint64_t width = (std::uint64_t{range.span} + 1) / slices;
        std::uint64_t common = 0;
        for (std::size_t slice = 0; slice < slices; ++slice) {
          const auto offset = static_cast<std::uint32_t>(slice * width);
          const std::uint32_t last =
              slice + 1 == slices ? range.span : static_cast<std::uint32_t>(offset + width - 1);
          const KeyRange part{range.low + offset, last - offset};
          common += count_grouped(first, second, part);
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
      if (size > keys / 8 && size_of(second) <= kNarrow) {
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

// The pieces of group g in every part of a list.
template <class Entry>
void pieces_of(std::span<const Groups<Entry>> parts, std::size_t g,
               std::vector<std::span<const Entry>>& pieces) {
  pieces.clear();
  for (const Groups<Entry>& part : parts) {
    const auto more = part.group(g);
    pieces.insert(pieces.end(), more.begin(), more.end());
  }
}

// How many entries group g holds in every part of a list.
template <class Entry>
std::size_t size_of(std::span<const Groups<Entry>> parts, std::size_t g) {
  return std::accumulate(
      parts.begin(), parts.end(), std::size_t{0},
      [g](std::size_t sum, const Groups<Entry>& part) { return sum + part.sizes[g]; });
}

}  // namespace

template <class Entry>
std::uint64_t tally(std::span<const Groups<Entry>> first, std::span<const Groups<Entry>> second,
                    const KeyRange range, std::size_t begin, std::size_t end, unsigned threads) {
  Tally counter(threads);
  if constexpr (std::is_same_v<Entry, std::int32_t>) {
    // Groups of values are wide, and copied as keys to be grouped again.
    std::size_t most_first = 0;
    std::size_t most_second = 0;
    for (std::size_t g = begin; g < end; ++g) {
      most_first = std::max(most_first, size_of(first, g));
      most_second = std::max(most_second, size_of(second, g));
    }
    counter.reserve(most_first, most_second);
  }
  std::vector<std::span<const Entry>> firsts;
  std::vector<std::span<const Entry>> seconds;
  std::uint64_t common = 0;
  for (std::size_t g = begin; g < end; ++g) {
    if (size_of(first, g) == 0) continue;
    pieces_of(first, g, firsts);
    pieces_of(second, g, seconds);
    common += counter.count<Entry>(firsts, seconds, range.within(g));
  }
  return common;
}

template <class Entry>
std::vector<std::size_t> balance(std::span<const Groups<Entry>> first, unsigned parts) {
  const std::size_t groups = first.empty() ? 0 : first[0].count();
  std::vector<std::size_t> sizes(groups);
  for (std::size_t g = 0; g < groups; ++g) sizes[g] = size_of(first, g);
  std::vector<std::size_t> cuts(parts + 1, groups);
  cuts[0] = 0;
  const std::size_t total = std::accumulate(sizes.begin(), sizes.end(), std::size_t{0});
  std::size_t seen = 0;
  unsigned part = 1;
  for (std::size_t g = 0; g < groups && part < parts; ++g) {
    while (part < parts && seen >= total / parts * part) cuts[part++] = g;
    seen += sizes[g];
  }
  return cuts;
}

template std::uint64_t tally(std::span<const Groups<std::uint16_t>>,
                             std::span<const Groups<std::uint16_t>>, KeyRange, std::size_t,
                             std::size_t, unsigned);
template std::uint64_t tally(std::span<const Groups<std::int32_t>>,
                             std::span<const Groups<std::int32_t>>, KeyRange, std::size_t,
                             std::size_t, unsigned);
template std::vector<std::size_t> balance(std::span<const Groups<std::uint16_t>>, unsigned);
template std::vector<std::size_t> balance(std::span<const Groups<std::int32_t>>, unsigned);

}  // namespace matchcount
