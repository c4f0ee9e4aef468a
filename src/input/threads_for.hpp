// How many threads an input of a given size, from a file or a pipe, is worth reading on.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tuning.hpp"

namespace matchcount {

// The threads that read `bytes` the soonest, on at most `cpus` and at least two: past them, a
// thread costs more in its start, its memory and its share of every step than it saves.
inline unsigned threads_for(unsigned cpus, std::uint64_t bytes) {
  const auto best = static_cast<std::uint64_t>(
      std::sqrt(static_cast<double>(bytes) / static_cast<double>(tuning::kThreadCost)));
  return static_cast<unsigned>(std::clamp<std::uint64_t>(best, 2, cpus));
}

// The threads that read a pipe the soonest, of `bytes` where that is known.
inline unsigned threads_for_pipe(unsigned cpus, std::uint64_t bytes = UINT64_MAX) {
  return std::min(threads_for(cpus, bytes), tuning::kPipeThreads);
}

}  // namespace matchcount
