// The registry of scans: code that reads runs of numbers a block of bytes at a time, one for each
// instruction set, and the one the reader uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace matchcount {

// Reads numbers from pos into values, at most room of them, while a block lies before end (as
// many bytes as a machine word has bits): each an optional sign and digits in 32-bit range,
// followed by whitespace, with whitespace before it. Stops at the first token that is anything
// else, or that may run on past end, and leaves pos on it or on the whitespace before it; adds the
// line ends it passes to lines. The 16 bytes before pos and after end must be readable. Returns how
// many numbers it read; the rest of the room may be written over.
using Scan = std::size_t (*)(const char*& pos, const char* end, std::uint64_t& lines,
                             std::int32_t* values, std::size_t room);

struct ScanKernel {
  std::string_view name;
  std::uint32_t needs;  // the platform::CpuFeature bits it is compiled for
  Scan scan;            // nullptr for the portable one: the reader's own loop reads every number
};

// Every scan this build has, the widest first, the portable one last.
std::span<const ScanKernel> scan_kernels();

// The widest scan this CPU can run, chosen once.
const ScanKernel& best_scan();

}  // namespace matchcount
