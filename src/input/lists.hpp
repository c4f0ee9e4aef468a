// Both lists, read by the road that suits the input, and the pairs they share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "parse/failure.hpp"
#include "parse/reader.hpp"

namespace matchcount {

// Reads both lists of `size` entries from input_fd, after the length that reader has read from
// it, and counts the pairs they share into common. Long lists are read in parts on every CPU
// the process may use: from a regular file at known offsets, from a pipe or socket in windows
// of what has arrived; shorter ones, and any other input, token by token. Where the closing
// value is not to be read, as from a regular file, where no one waits to answer, clears
// `closing`; otherwise leaves reader where it is read next.
Status count_lists(Reader& reader, int input_fd, std::size_t size, std::uint64_t& common,
                   bool& closing);

}  // namespace matchcount
