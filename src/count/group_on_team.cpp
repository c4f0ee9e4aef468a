// A list's values grouped on a team's threads, a share on each, grouped apart.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "count/grouping.hpp"
#include "tuning.hpp"

namespace matchcount {

template <class Entry>
std::vector<Groups<Entry>> group(std::span<const std::int32_t> values, const KeyRange range,
                                 Pool& pool, Team& team, Buffers<Entry>& buffers,
                                 Outside* outside) {
  // Groups that fit in the caches are read back from there by the tally, so only large ones are
  // written past them.
  const bool streaming = values.size() * sizeof(Entry) >= tuning::kStreamBytes;
  std::vector<Groups<Entry>> grouped(team.parts());
  std::vector<Outside> kept(outside != nullptr ? team.parts() : 0);
  team.run([&](unsigned part) {
    Scatter<Entry> scatter(range, pool, streaming, buffers.of(part));
    if (outside != nullptr) scatter.keep_outside(outside->of);
    const std::span<const std::int32_t> own = share_of(values, part, team.parts());
    scatter.expect(own.size());
    scatter.add(own);
    grouped[part] = scatter.finish();
    if (outside != nullptr) kept[part] = std::move(scatter.kept_outside());
  });
  for (const Outside& part : kept) add_to(*outside, part);
  return grouped;
}

template std::vector<Groups<std::uint16_t>> group(std::span<const std::int32_t>, KeyRange, Pool&,
                                                  Team&, Buffers<std::uint16_t>&, Outside*);
template std::vector<Groups<std::int32_t>> group(std::span<const std::int32_t>, KeyRange, Pool&,
                                                 Team&, Buffers<std::int32_t>&, Outside*);

}  // namespace matchcount
