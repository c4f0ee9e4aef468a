// Pairing one group's entries in tables of counters indexed by their keys.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <span>
#include <vector>

#include "count/keys.hpp"
#include "count/loops.hpp"
#include "platform/cache_lines.hpp"
#include "tuning.hpp"

namespace matchcount {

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

// A group's pieces are chunks from anywhere in memory, each too short for the hardware's
// prefetcher to catch up with before it ends: the first is asked for whole as the group's count
// begins, and each later one while the one before it is counted.
template <class Entry>
void prefetch_piece(Pieces<Entry> pieces, std::size_t p) {
  if (p < pieces.size()) prefetch_lines(pieces[p].data(), pieces[p].size_bytes());
}

// Counts, in a table, the entries of the first list, and then pairs each entry of the second
// with one left unpaired; clears the table again.
template <class Counter, class Entry>
std::uint64_t pair_up(Pieces<Entry> first, std::size_t size, Pieces<Entry> second,
                      std::span<Counter> table, const Index index) {
  for (std::size_t p = 0; p < first.size(); ++p) {
    prefetch_piece(first, p + 1);
    for (const Entry entry : first[p]) ++table[index(entry)];
  }
  std::uint64_t common = 0;
  for (std::size_t p = 0; p < second.size(); ++p) {
    prefetch_piece(second, p + 1);
    for (const Entry entry : second[p]) {
      Counter& left = table[index(entry)];
      const bool paired = left != 0;
      common += static_cast<std::uint64_t>(paired);
      left = static_cast<Counter>(left - static_cast<Counter>(paired));
    }
  }
  // Clearing the whole table is quicker than clearing entry by entry once the group is dense.
  if (size > table.size() / tuning::kDenseGroup) {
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
    prefetch_piece(first, p + 1);
    prefetch_piece(second, p + 1);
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

}  // namespace matchcount
