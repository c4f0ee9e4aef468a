// Reading runs of numbers 64 bytes at a time with vector instructions, chosen by the CPU.
#include "parse/scan.hpp"

namespace matchcount {

// Compiled, each for its own instruction set, where the target is an x86 processor.
std::size_t scan_sse2(const char*& pos, const char* end, std::uint64_t& lines, std::int32_t* values,
                      std::size_t room);
std::size_t scan_avx2(const char*& pos, const char* end, std::uint64_t& lines, std::int32_t* values,
                      std::size_t room);

Scan scan_for(platform::VectorSet set) {
#if MATCHCOUNT_X86_SCANS
  if (set == platform::VectorSet::avx2) return scan_avx2;
  if (set == platform::VectorSet::sse2) return scan_sse2;
#else
  static_cast<void>(set);
#endif
  return nullptr;
}

Scan best_scan() {
  static const Scan best = scan_for(platform::best_vector_set());
  return best;
}

}  // namespace matchcount
