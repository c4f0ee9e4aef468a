// The library's entry: the pairs two arrays share, on as many threads as pay.
#include <algorithm>
#include <optional>

#include "count/counting.hpp"
#include "count/grouping.hpp"
#include "count/keys.hpp"
#include "matchcount/matchcount.hpp"
#include "platform/threads.hpp"
#include "threads/team.hpp"
#include "tuning.hpp"

namespace matchcount {
namespace {

// The first list's range, or for a long list a guess at it from a sample, where that is counted
// or grouped as narrow keys.
KeyRange first_range(std::span<const std::int32_t> first, Team& team) {
  if (first.size() >= tuning::kSampledList) {
    const std::span<const std::int32_t> whole[] = {first};
    const KeyRange guess = widened(sampled_range(whole));
    if (guess.narrow()) return guess;
  }
  return key_range(first, team);
}

}  // namespace

std::uint64_t common(std::span<const std::int32_t> first, std::span<const std::int32_t> second,
                     unsigned threads) {
  if (first.empty() || second.empty()) return 0;
  const std::size_t entries = first.size() + second.size();
  const auto most = static_cast<unsigned>(
      std::min<std::size_t>(platform::available_cpus(), entries / tuning::kEntriesPerThread));
  // Outlives the team, so that its memory goes back to the system once the threads have ended:
  // while they run, each page given back interrupts every CPU they run on.
  std::optional<Counting> counting;
  // The threads are started once for the whole call, and spin a while between its steps rather
  // than sleep: nothing else feeds them, and a sleeping thread can take a tenth of a millisecond
  // or more to wake on a virtual machine, at each of the call's few steps.
  Team team(std::clamp(threads, 1U, std::max(most, 1U)), Team::Placement::anywhere,
            Team::Idle::spins);
  counting.emplace(first, first_range(first, team), second.size(), team);
  // A guess that left out many values, which would cost a search for each of the second list's
  // outside it, is not counted apart: the list is grouped again, on its own range.
  if (counting->outside_values() > tuning::kMostOutside) {
    counting.emplace(first, key_range(first, team), second.size(), team);
  }
  counting->reserve(second.size(), team.parts());
  counting->add_second(second, team);
  return counting->tally(team);
}

std::uint64_t common(std::span<const std::int32_t> first, std::span<const std::int32_t> second) {
  return common(first, second, platform::available_cpus());
}

}  // namespace matchcount
