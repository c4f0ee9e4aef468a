#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace matchcount {

// Runs the whole program over the given descriptors: reads the length and the two lists from
// input_fd, writes the count to output_fd, waits for the closing value, and returns the exit
// status. Problems go to error_fd as one "matchcount: " line.
int run(int input_fd, int output_fd, int error_fd);

// How many values the two lists have in common, pairing equal values one to one. Reorders both.
std::size_t count_common(std::vector<std::int32_t>& first, std::vector<std::int32_t>& second);

}  // namespace matchcount
