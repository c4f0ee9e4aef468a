// Both lists read on one thread, token by token, while a second groups what has been read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "parse/failure.hpp"
#include "parse/reader.hpp"

namespace matchcount {

// Reads both lists of `size` entries through reader, after the length, and counts the pairs
// they share into common. Reads nothing past the last entry's token, so that it never waits for
// input that lies beyond the lists.
Status count_sequentially(Reader& reader, std::size_t size, std::uint64_t& common);

}  // namespace matchcount
