// The scan compiled for AVX-512: a block in one 64-byte vector, classified into masks directly.
#include <immintrin.h>

#include "parse/four_at_once.hpp"
#include "parse/scan_kernel.hpp"

namespace matchcount {
namespace {

// A comparison gives the mask of a block's bytes at once, with no movemask to gather it; the
// numbers are converted four at a time as with AVX2.
struct Avx512 : FourAtOnce<Avx512> {
  static constexpr int kWidth = 64;
  static constexpr bool kCountsBits = true;

  [[gnu::always_inline]] static __m512i load(const char* from) { return _mm512_loadu_si512(from); }
  [[gnu::always_inline]] static __m512i splat(char byte) { return _mm512_set1_epi8(byte); }
  [[gnu::always_inline]] static __m512i sub(__m512i a, __m512i b) { return _mm512_sub_epi8(a, b); }
  [[gnu::always_inline]] static __m512i min(__m512i a, __m512i b) { return _mm512_min_epu8(a, b); }
  [[gnu::always_inline]] static __mmask64 equal(__m512i a, __m512i b) {
    return _mm512_cmpeq_epi8_mask(a, b);
  }
  [[gnu::always_inline]] static __mmask64 either(__mmask64 a, __mmask64 b) { return a | b; }
  [[gnu::always_inline]] static std::uint64_t bits(__mmask64 mask) { return mask; }
};

}  // namespace

// Called through the registry of scans.
// cppcheck-suppress unusedFunction
std::size_t scan_avx512(const char*& pos, const char* end, std::uint64_t& lines,
                        std::int32_t* values, std::size_t room) {
  return BlockScan<Avx512>::scan(pos, end, lines, values, room);
}

}  // namespace matchcount
