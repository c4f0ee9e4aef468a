// The pairs two lists share: counted tables compared, or held lists grouped in their own storage.
#include "count/list_pairs.hpp"

#include <algorithm>
#include <numeric>
#include <optional>
#include <span>
#include <vector>

#include "count/counting.hpp"
#include "count/counts.hpp"
#include "count/keys.hpp"
#include "count/runs.hpp"
#include "tuning.hpp"

namespace matchcount {
namespace {

KeyRange range_of(Runs runs, Team& team) {
  const auto join = [](std::optional<KeyRange> all, std::optional<KeyRange> range) {
    return all && range ? joined(*all, *range) : all ? all : range;
  };
  std::vector<std::optional<KeyRange>> ranges(team.parts());
  team.run([&](unsigned part) {
    visit_share(runs, part, team.parts(),
                [&](const std::int32_t* values, std::size_t from, std::size_t to) {
                  ranges[part] = join(ranges[part], key_range(std::span(values + from, to - from)));
                });
  });
  return std::accumulate(ranges.begin(), ranges.end(), std::optional<KeyRange>{}, join)
      .value_or(KeyRange{});
}

// Groups the list being added to, each thread its share, and hands each run's storage to the
// groups once grouped; pieces keep to a grid of tuning::kFreed entries, so that each gives whole
// chunks.
void group_giving(Counting& groups, Runs runs, Team& team) {
  team.run([&](unsigned part) {
    const std::uint64_t all = values_in(runs);
    groups.expect(part, static_cast<std::size_t>(all * (part + 1) / team.parts() -
                                                 all * part / team.parts()));
    visit_share(runs, part, team.parts(),
                [&](std::int32_t* values, std::size_t from, std::size_t to) {
                  for (std::size_t done = from, piece = 0; done < to; done += piece) {
                    piece = std::min(tuning::kFreed - done % tuning::kFreed, to - done);
                    groups.add(part, {values + done, piece});
                    groups.give(values + done, piece * sizeof(std::int32_t));
                  }
                });
  });
  team.run([&](unsigned part) { groups.finish_part(part); });
  groups.finish();
}

std::uint64_t pairs_of_held(Runs first, Runs second, Team& team) {
  const std::uint64_t first_size = values_in(first);
  const std::uint64_t second_size = values_in(second);
  if (first_size == 0 || second_size == 0) return 0;
  Counting groups(range_of(first, team), first_size, team);
  group_giving(groups, first, team);
  groups.start_second(second_size, team);
  group_giving(groups, second, team);
  return groups.tally(team);
}

// The held values counted within counted's keys, each thread its share, in pieces too short for
// a counter to overflow.
std::uint64_t pairs_with_counted(const ListValues& counted, Runs held, Team& team) {
  const KeyRange keys = counted.counts().keys();
  std::vector<Counts> shares(team.parts(), Counts(keys));
  team.run([&](unsigned part) {
    visit_share(held, part, team.parts(),
                [&](const std::int32_t* values, std::size_t from, std::size_t to) {
                  for (std::size_t done = from, piece = 0; done < to; done += piece) {
                    piece = static_cast<std::size_t>(
                        std::min<std::uint64_t>(ListValues::kMostCounted, to - done));
                    Counts counts(keys);
                    counts.add_within({values + done, piece});
                    shares[part].add(counts);
                  }
                });
  });
  for (std::size_t part = 1; part < shares.size(); ++part) shares[0].add(shares[part]);
  return counted.counts().pairs(shares[0]);
}

}  // namespace

std::uint64_t pairs_of(ListValues& first, ListValues& second, Team& team) {
  if (first.counted() && second.counted()) return first.counts().pairs(second.counts());
  if (first.counted()) return pairs_with_counted(first, second.runs(), team);
  if (second.counted()) return pairs_with_counted(second, first.runs(), team);
  return pairs_of_held(first.runs(), second.runs(), team);
}

}  // namespace matchcount
