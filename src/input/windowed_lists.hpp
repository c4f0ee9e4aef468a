// Both lists read window by window, each window's parts at once on the threads of a team.
#pragma once

#include <cstdint>

#include "input/number_sink.hpp"
#include "input/window_source.hpp"
#include "parse/failure.hpp"
#include "threads/team.hpp"

namespace matchcount {

// For reading every number up to the end of the input, as entries.
inline constexpr std::uint64_t kEveryNumber = std::uint64_t{1} << 62;

// Reads `entries` entries from the source's windows into the sink, the first of them after
// `lines_before` line ends, each window's parts on the team's threads. Stops at the first failure
// in input order; otherwise reads at most a few MiB past the last entry, and interprets nothing
// after it. With kEveryNumber, the end of the input is the end of the entries, not a failure.
Status read_windows(WindowSource& source, NumberSink& sink, std::uint64_t entries,
                    std::uint64_t lines_before, Team& team);

}  // namespace matchcount
