// What a window's parts yield, taken in input order: the entries each holds, up to the first
// part that stopped at anything but its end, whose stop is the failure to report.
#include "input/parts_in_order.hpp"

#include <algorithm>

namespace matchcount {

InOrder in_order(std::span<const PartResult> parts, std::uint64_t have, std::uint64_t entries) {
  InOrder order{std::vector<std::size_t>(parts.size(), 0), have, 0, std::nullopt};
  for (unsigned p = 0; p < parts.size() && order.have < entries; ++p) {
    order.taken[p] =
        static_cast<std::size_t>(std::min<std::uint64_t>(parts[p].count, entries - order.have));
    order.have += order.taken[p];
    if (order.have == entries) break;
    if (parts[p].stop != Read::ended) {
      order.failed = p;
      break;
    }
    order.lines += parts[p].lines;
    if (parts[p].ends_input) {
      order.ended = true;
      break;
    }
  }
  return order;
}

}  // namespace matchcount
