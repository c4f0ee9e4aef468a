// Counts the pairs two grouped lists share, a group at a time, in a table that stays in cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "count/grouping.hpp"

namespace matchcount {

// The pairs in groups begin up to end of the first list and of the second, each of which may
// come in parts grouped apart. Both are grouped on range, and hold only keys in it. `threads`
// threads tally at once, each its own groups.
template <class Entry>
std::uint64_t tally(std::span<const Groups<Entry>> first, std::span<const Groups<Entry>> second,
                    KeyRange range, std::size_t begin, std::size_t end, unsigned threads);

// Where to cut the groups into `parts` runs of about the same number of entries of the first
// list: parts + 1 group numbers, from 0 to the number of groups. A range of keys need not fill
// the groups, so runs of as many groups could hold very different numbers of entries.
template <class Entry>
std::vector<std::size_t> balance(std::span<const Groups<Entry>> first, unsigned parts);

}  // namespace matchcount
