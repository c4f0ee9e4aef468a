// Which instruction sets the CPU that runs the program offers, and the best kernel it can run.
#include "platform/cpu.hpp"

namespace matchcount::platform {
namespace {

std::uint32_t read_features() {
  std::uint32_t features = 0;
#if defined(__x86_64__) || defined(__i386__)
  // The compiler's runtime reads CPUID once, and for AVX also asks whether the system saves the
  // wide registers.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("sse2")) features |= kSse2;
  if (__builtin_cpu_supports("popcnt")) features |= kPopcnt;
  if (__builtin_cpu_supports("avx2")) features |= kAvx2;
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) {
    features |= kAvx512;
  }
  if (__builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2")) {
    features |= kAvx512Vbmi;
  }
#endif
  return features;
}

}  // namespace

std::uint32_t cpu_features() {
  static const std::uint32_t features = read_features();
  return features;
}

}  // namespace matchcount::platform
