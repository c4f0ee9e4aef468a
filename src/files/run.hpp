// The whole run of matchcount-files, from its command line to its exit status.
#pragma once

#include <span>

namespace matchcount {

// Runs matchcount-files with the arguments after its name, reading "-" from input_fd; returns
// the exit status.
int run_files(std::span<const char* const> args, int input_fd, int output_fd, int error_fd);

}  // namespace matchcount
