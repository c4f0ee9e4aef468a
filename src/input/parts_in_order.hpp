// What a window's parts yield, taken in input order: the entries each holds, up to the first
// part that stopped at anything but its end, whose stop is the failure to report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "parse/reader.hpp"

namespace matchcount {

// How the reading of one part ended.
struct PartResult {
  std::size_t count = 0;    // numbers read
  Read stop = Read::ended;  // what stopped it: its end, or a token that is not a number
  std::uint64_t lines = 0;  // line ends in the part, once read to its end
  bool ends_input = false;  // whether the input ends in the part, before its end
};

struct InOrder {
  std::vector<std::size_t> taken;  // how many of each part's numbers are entries
  std::uint64_t have = 0;          // entries read, all told, up to the failure if there is one
  std::uint64_t lines = 0;         // line ends in the parts before the failure or the last entry
  std::optional<unsigned> failed;  // the part whose stop is the first failure in input order
  bool ended = false;              // whether the input ended in a part before the last entry
};

// The parts' numbers are the entries from `have` on, in order, up to `entries` in all: every
// part is read to its end but the last to hold entries, whose stop, unless it holds the last
// entry, is the first failure in input order, or in which the input ends. Whatever the later
// parts hold is not used.
InOrder in_order(std::span<const PartResult> parts, std::uint64_t have, std::uint64_t entries);

}  // namespace matchcount
