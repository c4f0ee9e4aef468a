#pragma once

namespace matchcount {

// Runs the whole program over the given descriptors: reads the length and the two lists from
// input_fd, writes the count to output_fd, waits for the closing value, and returns the exit
// status. Problems go to error_fd as one "matchcount: " line.
int run(int input_fd, int output_fd, int error_fd);

}  // namespace matchcount
