// Reading runs of numbers 64 bytes at a time with vector instructions, chosen by the CPU.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cpu.hpp"

namespace matchcount {

// Reads numbers from pos into values, at most room of them, while at least 64 bytes lie before
// end: each an optional sign and digits in 32-bit range, followed by whitespace, with whitespace
// before it. Stops at the first token that is anything else, or that may run on past end, and
// leaves pos on it or on the whitespace before it; adds the line ends it passes to lines. The
// 16 bytes before pos and after end must be readable. Returns how many numbers it read; the rest
// of the room may be written over.
using Scan = std::size_t (*)(const char*& pos, const char* end, std::uint64_t& lines,
                             std::int32_t* values, std::size_t room);

// The scan for an instruction set, or nullptr for the portable one: there, the reader's own
// loop reads every number.
Scan scan_for(platform::VectorSet set);

// The scan for the widest set that this CPU offers, chosen once.
Scan best_scan();

}  // namespace matchcount
