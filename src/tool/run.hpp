// The whole run of the console program, from the first byte read to the exit status.
#pragma once

namespace matchcount {

// Reads the length and the two lists from input_fd, writes the count to output_fd, waits for
// the closing value, and returns the exit status. Problems go to error_fd as one "matchcount: "
// line, with nothing on output_fd.
int run(int input_fd, int output_fd, int error_fd);

}  // namespace matchcount
