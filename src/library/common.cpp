// The library's entry: the pairs two arrays share, on as many threads as pay.
#include <algorithm>
#include <vector>

#include "count/counting.hpp"
#include "count/grouping.hpp"
#include "count/tally.hpp"
#include "matchcount/matchcount.hpp"
#include "platform/threads.hpp"
#include "sizes.hpp"
#include "threads/team.hpp"

namespace matchcount {
namespace {

using Values = std::span<const std::int32_t>;

// A range that one table covers: count how often each key occurs in each list, and pair up.
std::uint64_t count_ungrouped(Values first, Values second, const KeyRange range, Team& team) {
  const unsigned parts = team.parts();
  const std::size_t counters = std::size_t{range.span} + 2;
  std::vector<std::uint64_t> counts(std::size_t{2} * parts * counters);
  team.run([&](unsigned part) {
    std::uint64_t* const own = counts.data() + std::size_t{2} * part * counters;
    count_keys(share_of(first, part, parts), range, own);
    count_keys(share_of(second, part, parts), range, own + counters);
  });
  for (unsigned part = 1; part < parts; ++part) {
    const std::uint64_t* const own = counts.data() + std::size_t{2} * part * counters;
    for (std::size_t i = 0; i < 2 * counters; ++i) counts[i] += own[i];
  }
  return pairs(counts.data(), counts.data() + counters, range);
}

std::uint64_t count_grouped(Values first, Values second, const KeyRange range, Team& team) {
  Counting counting(first, range, team);
  counting.reserve(second.size(), team.parts());
  counting.add_second(second, team);
  return counting.tally(team);
}

}  // namespace

std::uint64_t common(Values first, Values second, unsigned threads) {
  if (first.empty() || second.empty()) return 0;
  const std::size_t entries = first.size() + second.size();
  const auto most = static_cast<unsigned>(
      std::min<std::size_t>(platform::available_cpus(), entries / sizes::kEntriesPerThread));
  // The threads are started once for the whole call.
  Team team(std::clamp(threads, 1U, std::max(most, 1U)));
  const KeyRange range = key_range(first, team);
  if (range.group_bits() == 0) return count_ungrouped(first, second, range, team);
  return count_grouped(first, second, range, team);
}

std::uint64_t common(Values first, Values second) {
  return common(first, second, platform::available_cpus());
}

}  // namespace matchcount
