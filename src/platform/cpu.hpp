// Which instruction sets the CPU that runs the program offers, and the best kernel it can run.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace matchcount::platform {

// Instruction sets that code is compiled for, as bits of a set of them.
enum CpuFeature : std::uint32_t {
  kSse2 = 1U << 0,
  kPopcnt = 1U << 1,
  kAvx2 = 1U << 2,
  kAvx512 = 1U << 3,      // AVX-512 F and BW: whole registers of bytes
  kAvx512Vbmi = 1U << 4,  // AVX-512 VBMI and VBMI2: a register's bytes permuted and compressed
};

// The features that this CPU, and its system, offer: read once.
std::uint32_t cpu_features();

// Whether this CPU offers every feature of `needs`.
inline bool cpu_has(std::uint32_t needs) { return (needs & ~cpu_features()) == 0; }

// The first of kernels, each with the features it `needs`, that this CPU can run; the last
// needs none.
template <class Kernel>
const Kernel& best_for_cpu(std::span<const Kernel> kernels) {
  const auto runs =
      std::ranges::find_if(kernels, [](const Kernel& kernel) { return cpu_has(kernel.needs); });
  return runs != kernels.end() ? *runs : kernels.back();
}

}  // namespace matchcount::platform
