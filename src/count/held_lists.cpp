// The pairs two held lists share, grouped into the lists' own storage as they are grouped.
#include "count/held_lists.hpp"

#include <algorithm>

#include "count/counting.hpp"
#include "count/counts.hpp"
#include "count/keys.hpp"
#include "tuning.hpp"

namespace matchcount {
namespace {

// Groups the list being added to, each thread its share, and hands each run's storage to the
// groups once grouped; runs keep to a grid of tuning::kFreed entries, so that each gives whole
// chunks.
void group_giving(Counting& groups, std::span<std::int32_t> values, Team& team) {
  team.run([&](unsigned part) {
    const std::size_t begin = values.size() * part / team.parts();
    const std::size_t end = values.size() * (part + 1) / team.parts();
    groups.expect(part, end - begin);
    for (std::size_t done = begin, run = 0; done < end; done += run) {
      run = std::min(tuning::kFreed - done % tuning::kFreed, end - done);
      groups.add(part, {values.data() + done, run});
      groups.give(values.data() + done, run * sizeof(std::int32_t));
    }
  });
  team.run([&](unsigned part) { groups.finish_part(part); });
  groups.finish();
}

}  // namespace

std::uint64_t pairs_of_held(std::span<std::int32_t> first, std::span<std::int32_t> second,
                            Team& team) {
  if (first.empty() || second.empty()) return 0;
  const KeyRange range = key_range(first, team);
  if (Counts::covers(range) && Counts::holds(first.size()) && Counts::holds(second.size())) {
    Counting counting(first, range, second.size(), team);
    counting.add_second(second, team);
    return counting.tally(team);
  }
  Counting groups(range, first.size(), team.parts());
  group_giving(groups, first, team);
  groups.start_second(second.size(), team.parts());
  group_giving(groups, second, team);
  return groups.tally(team);
}

}  // namespace matchcount
