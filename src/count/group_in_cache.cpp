// A wide group's values grouped again, in cache, by the high bits of their keys within it.
#include <numeric>

#include "count/grouping.hpp"
#include "count/pair_tables.hpp"

namespace matchcount {

// Groups values in two passes: the first counts each group's values, a running sum turns the
// counts into starts, and the second writes each key's low bits at its group's next place. Both
// passes must drop the same values, or the places would not match. The groups returned point into
// `into`, which must not be resized while they are read.
Groups<std::uint16_t> group_in_cache(std::span<const std::span<const std::int32_t>> parts,
                                     const KeyRange range, std::vector<std::uint16_t>& into) {
  const int shift = range.group_shift();
  const std::uint32_t within = (std::uint32_t{1} << shift) - 1;
  std::vector<std::size_t> starts(range.groups() + 1);
  for (std::size_t p = 0; p < parts.size(); ++p) {
    prefetch_piece(parts, p + 1);
    for (const std::int32_t value : parts[p]) {
      const std::uint32_t key = range.key(value);
      // Counted one place up, so that the running sum gives starts: counts 2, 0, 3 become 0, 2, 2,
      // 5.
      if (key <= range.span) ++starts[(key >> shift) + 1];
    }
  }
  std::partial_sum(starts.begin(), starts.end(), starts.begin());
  into.resize(starts.back());
  std::vector<std::size_t> places(starts.begin(), starts.end() - 1);
  for (const auto part : parts) {
    for (const std::int32_t value : part) {
      const std::uint32_t key = range.key(value);
      if (key <= range.span)
        into[places[key >> shift]++] = static_cast<std::uint16_t>(key & within);
    }
  }
  Groups<std::uint16_t> groups;
  groups.starts.resize(range.groups() + 1);
  // Each group has exactly one piece, even when empty, so piece g is group g's.
  std::iota(groups.starts.begin(), groups.starts.end(), std::size_t{0});
  groups.sizes.resize(range.groups());
  for (std::size_t g = 0; g < range.groups(); ++g) {
    groups.sizes[g] = starts[g + 1] - starts[g];
    groups.pieces.emplace_back(into.data() + starts[g], groups.sizes[g]);
  }
  return groups;
}

}  // namespace matchcount
