// The registry of scans: code that reads runs of numbers a block of bytes at a time, one for each
// instruction set, and the one the reader uses.
#include "parse/scans.hpp"

#include <array>

#include "platform/cpu.hpp"

namespace matchcount {

// Each compiled in a file of its own, for its own instruction set, where the target is an x86
// processor.
std::size_t scan_sse2(const char*& pos, const char* end, std::uint64_t& lines, std::int32_t* values,
                      std::size_t room);
std::size_t scan_avx2(const char*& pos, const char* end, std::uint64_t& lines, std::int32_t* values,
                      std::size_t room);
std::size_t scan_avx512(const char*& pos, const char* end, std::uint64_t& lines,
                        std::int32_t* values, std::size_t room);
std::size_t scan_avx512_vbmi(const char*& pos, const char* end, std::uint64_t& lines,
                             std::int32_t* values, std::size_t room);

namespace {

using platform::kPopcnt;

constexpr ScanKernel kPortable{"portable", 0, nullptr};

// The widest first. The AVX2 scan is compiled to count bits with POPCNT too, which CPUs report
// apart.
#if MATCHCOUNT_X86_SCANS
constexpr ScanKernel kAvx2Scan{"avx2", platform::kAvx2 | kPopcnt, scan_avx2};
constexpr ScanKernel kSse2Scan{"sse2", platform::kSse2, scan_sse2};
#if MATCHCOUNT_AVX512_SCAN
constexpr std::array kScans{
    ScanKernel{"avx512vbmi", platform::kAvx512 | platform::kAvx512Vbmi | kPopcnt, scan_avx512_vbmi},
    ScanKernel{"avx512", platform::kAvx512 | kPopcnt, scan_avx512}, kAvx2Scan, kSse2Scan,
    kPortable};
#else
constexpr std::array kScans{kAvx2Scan, kSse2Scan, kPortable};
#endif
#else
constexpr std::array kScans{kPortable};
#endif

}  // namespace

std::span<const ScanKernel> scan_kernels() { return kScans; }

const ScanKernel& best_scan() {
  static const ScanKernel& best = platform::best_for_cpu(scan_kernels());
  return best;
}

}  // namespace matchcount
