// The scan compiled for SSE2: a block in 16-byte vectors.
#include <emmintrin.h>

#include "parse/scan_kernel.hpp"

namespace matchcount {
namespace {

// Converting four numbers at once wants byte multiplies, which SSE2 lacks, and counting bits
// an instruction that came later.
struct Sse2 {
  static constexpr int kWidth = 16;
  static constexpr bool kCountsBits = false;

  [[gnu::always_inline]] static __m128i load(const char* from) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  }
  [[gnu::always_inline]] static __m128i splat(char byte) { return _mm_set1_epi8(byte); }
  [[gnu::always_inline]] static __m128i sub(__m128i a, __m128i b) { return _mm_sub_epi8(a, b); }
  [[gnu::always_inline]] static __m128i min(__m128i a, __m128i b) { return _mm_min_epu8(a, b); }
  [[gnu::always_inline]] static __m128i equal(__m128i a, __m128i b) { return _mm_cmpeq_epi8(a, b); }
  [[gnu::always_inline]] static __m128i either(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
  [[gnu::always_inline]] static std::uint32_t bits(__m128i bytes) {
    return static_cast<std::uint16_t>(_mm_movemask_epi8(bytes));
  }
};

}  // namespace

// Called through the registry of scans.
// cppcheck-suppress unusedFunction
std::size_t scan_sse2(const char*& pos, const char* end, std::uint64_t& lines, std::int32_t* values,
                      std::size_t room) {
  return BlockScan<Sse2>::scan(pos, end, lines, values, room);
}

}  // namespace matchcount
