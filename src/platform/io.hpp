// Reading and writing the process's descriptors, the same way on every system.
#pragma once

#include <cstddef>
#include <string_view>

namespace matchcount::platform {

// Reads up to size bytes into `into`: returns how many, 0 at the end of the input, or the
// negated errno of a failed read. Interrupted reads are retried.
long read_some(int fd, char* into, std::size_t size);

// Writes all of text: returns 0, or the errno of the write that failed.
int write_all(int fd, std::string_view text);

// Makes a write to a reader that has gone away fail like any other, instead of ending the
// process with a signal.
void ignore_broken_pipe();

}  // namespace matchcount::platform
