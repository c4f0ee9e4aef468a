// The pairs two lists of any lengths share, each counted or held.
#pragma once

#include <cstdint>

#include "count/list_values.hpp"
#include "threads/team.hpp"

namespace matchcount {

// The pairs first and second share, on the team. Where one is counted, the other's values are
// counted within its keys; where both are held, they are grouped, each run of entries handing
// its storage to the groups once it is grouped, so that the groups take little memory past the
// lists' own. The held values are lost.
std::uint64_t pairs_of(ListValues& first, ListValues& second, Team& team);

}  // namespace matchcount
