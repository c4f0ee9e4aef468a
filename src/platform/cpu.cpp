// Which vector instructions the CPU that runs the program offers.
#include "platform/cpu.hpp"

namespace matchcount::platform {

VectorSet best_vector_set() {
#if MATCHCOUNT_X86_SCANS
  // The compiler's runtime reads CPUID once, and for AVX also asks whether the system saves the
  // wide registers.
  __builtin_cpu_init();
  // The AVX2 scan is compiled to count bits with POPCNT too, which the CPU is asked for apart.
  if (static_cast<bool>(__builtin_cpu_supports("avx2")) &&
      static_cast<bool>(__builtin_cpu_supports("popcnt"))) {
    return VectorSet::avx2;
  }
  if (static_cast<bool>(__builtin_cpu_supports("sse2"))) return VectorSet::sse2;
#endif
  return VectorSet::portable;
}

}  // namespace matchcount::platform
