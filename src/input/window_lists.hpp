// Both lists read in windows, from a regular file or a pipe, each window in parts on every
// thread of a team, and grouped as they come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/io.hpp"
#include "threads/team.hpp"

namespace matchcount {

// Reads both lists of `size` entries from the regular file fd, from `from` on, after
// lines_before line ends, and counts their pairs into common. Returns why it could not, for the
// first bad token in input order, or an empty string. Reads at most a few MiB past the last
// entry, and interprets nothing after it.
std::string count_file(int fd, platform::FilePosition from, std::uint64_t lines_before,
                       std::size_t size, Team& team, std::uint64_t& common);

// The same for the pipe or socket fd, after the bytes `held` that were read from it already,
// from held_offset of the stream on, which it replaces with those it has read past the last
// entry. It never waits for input past the last entry's token.
std::string count_stream(int fd, std::string& held, std::uint64_t held_offset,
                         std::uint64_t lines_before, std::size_t size, Team& team,
                         std::uint64_t& common);

}  // namespace matchcount
