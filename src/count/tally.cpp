// Counts the pairs two grouped lists share, a group at a time, in a table that stays in cache.
#include "count/tally.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>

#include "count/group_tally.hpp"
#include "tuning.hpp"

namespace matchcount {
namespace {

// The pieces of group g in every part of a list.
template <class Entry>
void pieces_of(std::span<const Groups<Entry>> parts, std::size_t g,
               std::vector<std::span<const Entry>>& pieces) {
  // Clearing keeps the vector's capacity, so one vector serves group after group with few
  // allocations.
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
  GroupTally counter(threads);
  if constexpr (std::is_same_v<Entry, std::int32_t>) {
    // Groups of values are wide, and copied as keys to be grouped again.
    std::size_t most_first = 0;
    // The two maxima may come from different groups; reserving both once, before counting starts,
    // covers every group from begin up to end.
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
    // Without entries from the first list a group can make no pairs, so the second list's are not
    // even gathered.
    if (size_of(first, g) == 0) continue;
    pieces_of(first, g, firsts);
    pieces_of(second, g, seconds);
    // Only the first piece of each list is asked for here; a list with no pieces in this group is
    // passed over by the bounds check in prefetch_piece.
    prefetch_piece<Entry>(firsts, 0);
    prefetch_piece<Entry>(seconds, 0);
    common += counter.count<Entry>(firsts, seconds, range.within(g));
  }
  return common;
}

// Weighs groups by the first list's entries alone. Share p runs from cuts[p] up to cuts[p + 1], so
// neighbouring shares meet without gap or overlap.
template <class Entry>
std::vector<std::size_t> balance(std::span<const Groups<Entry>> first, unsigned parts) {
  const std::size_t groups = first.empty() ? 0 : first[0].count();
  std::vector<std::size_t> sizes(groups);
  for (std::size_t g = 0; g < groups; ++g) sizes[g] = size_of(first, g);
  // Cuts the loop never reaches stay at the end, which leaves their shares empty.
  std::vector<std::size_t> cuts(parts + 1, groups);
  cuts[0] = 0;
  const std::size_t total = std::accumulate(sizes.begin(), sizes.end(), std::size_t{0});
  std::size_t seen = 0;
  unsigned part = 1;
  // A cut falls before the first group at which the entries already passed reach its target, and
  // one large group can meet several targets. Sizes 10, 0, 2, 4 in 4 parts have targets 4, 8 and
  // 12, giving cuts 0, 1, 1, 3, 4: the second share is empty. With fewer entries than parts each
  // target is 0, and the last share takes everything.
  for (std::size_t g = 0; g < groups && part < parts; ++g) {
    while (part < parts && seen >= total / parts * part) cuts[part++] = g;
    seen += sizes[g];
  }
  return cuts;
}

// The templates are defined in this source file, so callers elsewhere can link only against the
// entry types instantiated here.
template std::uint64_t tally(std::span<const Groups<std::uint16_t>>,
                             std::span<const Groups<std::uint16_t>>, KeyRange, std::size_t,
                             std::size_t, unsigned);
template std::uint64_t tally(std::span<const Groups<std::int32_t>>,
                             std::span<const Groups<std::int32_t>>, KeyRange, std::size_t,
                             std::size_t, unsigned);
template std::vector<std::size_t> balance(std::span<const Groups<std::uint16_t>>, unsigned);
template std::vector<std::size_t> balance(std::span<const Groups<std::int32_t>>, unsigned);

}  // namespace matchcount
