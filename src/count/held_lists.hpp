// The pairs two lists share that are held in storage of their own, which the groups may take.
#pragma once

#include <cstdint>
#include <span>

#include "threads/team.hpp"

namespace matchcount {

// The pairs first and second share, on the team. Lists that span few keys are counted; others
// are grouped, each run of entries handing its storage to the groups once it is grouped, so that
// the groups take little memory past the lists' own. Both lists' contents are lost.
std::uint64_t pairs_of_held(std::span<std::int32_t> first, std::span<std::int32_t> second,
                            Team& team);

}  // namespace matchcount
