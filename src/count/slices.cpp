// A wide group's values put in order of the slices of its range, in place, piece by piece.
#include "count/slices.hpp"

#include <algorithm>
#include <numeric>

namespace matchcount {

Slices in_slices(std::span<const std::span<const std::int32_t>> pieces, const KeyRange range,
                 std::size_t slices, int shift) {
  const auto slice_of = [range, shift](std::int32_t value) {
    return static_cast<std::size_t>(range.key(value) >> shift);
  };
  Slices sliced(slices);
  std::vector<std::int32_t> sorted;
  std::vector<std::size_t> starts(slices + 1);
  std::vector<std::size_t> next(slices);
  for (const auto piece : pieces) {
    // A piece is at most a chunk, which the cache holds: it is sorted by slices into a copy and
    // written back, with no branch on where each value goes.
    std::ranges::fill(starts, 0);
    for (const std::int32_t value : piece) ++starts[slice_of(value) + 1];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::copy(starts.begin(), starts.end() - 1, next.begin());
    sorted.resize(piece.size());
    for (const std::int32_t value : piece) sorted[next[slice_of(value)]++] = value;
    // The groups hand out their pieces read-only, but their storage is the pool's, written by
    // the scatter and read by nothing else once the group is counted: the tally's to reorder.
    auto* const values =
        const_cast<std::int32_t*>(piece.data());  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    std::ranges::copy(sorted, values);
    for (std::size_t s = 0; s < slices; ++s) {
      if (starts[s + 1] != starts[s])
        sliced[s].emplace_back(values + starts[s], starts[s + 1] - starts[s]);
    }
  }
  return sliced;
}

}  // namespace matchcount
