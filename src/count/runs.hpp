// A list held in runs, one for each thread that read it, shared out again among threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numeric>
#include <span>

#include "count/list.hpp"

namespace matchcount {

using Runs = std::span<const std::unique_ptr<List>>;

// How many values the runs hold in all.
inline std::uint64_t values_in(Runs runs) {
  return std::accumulate(runs.begin(), runs.end(), std::uint64_t{0},
                         [](std::uint64_t sum, const auto& run) { return sum + run->size(); });
}

// Calls visit(values, from, to) for each piece of share `part` of `parts` equal shares of the
// runs' values, in order: the entries from `from` to `to` of the run whose storage starts at
// `values`.
template <class Visit>
void visit_share(Runs runs, unsigned part, unsigned parts, Visit visit) {
  const std::uint64_t all = values_in(runs);
  const std::uint64_t begin = all * part / parts;
  const std::uint64_t end = all * (part + 1) / parts;
  std::uint64_t start = 0;  // where the run's values lie among all
  for (const auto& run : runs) {
    const std::uint64_t stop = start + run->size();
    if (begin < stop && start < end) {
      visit(run->data(), static_cast<std::size_t>(std::max(begin, start) - start),
            static_cast<std::size_t>(std::min(end, stop) - start));
    }
    start = stop;
  }
}

}  // namespace matchcount
