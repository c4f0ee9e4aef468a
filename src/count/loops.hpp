// The registry of the engine's loops over arrays: compiled for each instruction set, and the
// ones this CPU runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace matchcount {

struct LoopKernels {
  std::string_view name;
  std::uint32_t needs;  // the platform::CpuFeature bits they are compiled for
  // The smallest and the largest key of the values, as KeyRange::key() gives them: the range
  // of the first list, which sizes its groups.
  void (*keys_between)(const std::int32_t* values, std::size_t size, std::uint32_t& least,
                       std::uint32_t& most);
  // The sum over two tables of counts of the smaller count of each key: at most 2^16 keys of
  // counts that fit 16 bits, whose sums fit 32 bits.
  std::uint32_t (*smaller_counts)(const std::uint16_t* firsts, const std::uint16_t* seconds,
                                  std::size_t size);
};

// Every set of loops this build has, the widest first, those for any CPU last.
std::span<const LoopKernels> loop_kernels();

// The widest loops this CPU can run, chosen once.
const LoopKernels& best_loops();

}  // namespace matchcount
