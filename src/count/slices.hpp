// A wide group's values put in order of the slices of its range, in place, piece by piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "count/keys.hpp"

namespace matchcount {

// The pieces of each slice of a group, as its values lie once reordered.
using Slices = std::vector<std::vector<std::span<const std::int32_t>>>;

// Reorders the values of each piece of a group whose keys lie in range so that those of each of
// `slices` slices come together, and returns each slice's pieces. Slice s holds the keys from
// s << shift, up to the next. Counting a slice then reads its own values rather than all the
// group's: a group too large to copy whole was read once for every slice.
Slices in_slices(std::span<const std::span<const std::int32_t>> pieces, KeyRange range,
                 std::size_t slices, int shift);

}  // namespace matchcount
