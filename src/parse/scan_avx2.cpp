// The scan compiled for AVX2: a block in 32-byte vectors.
#include <immintrin.h>

#include "parse/four_at_once.hpp"
#include "parse/scan_kernel.hpp"

namespace matchcount {
namespace {

// Supplies the 32-byte vector operations that BlockScan needs to turn a 64-byte block into bit
// masks. The loop is BlockScan's; scan_avx2 binds it to this type and passes pos and lines by
// reference, so the caller sees both advanced.
struct Avx2 : FourAtOnce<Avx2> {
  static constexpr int kWidth = 32;
  static constexpr bool kCountsBits = true;

  [[gnu::always_inline]] static __m256i load(const char* from) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
  }
  [[gnu::always_inline]] static __m256i splat(char byte) { return _mm256_set1_epi8(byte); }
  [[gnu::always_inline]] static __m256i sub(__m256i a, __m256i b) { return _mm256_sub_epi8(a, b); }
  // Unsigned, so with equal() it can test a range: min(x, 9) == x holds just for bytes 0 to 9.
  [[gnu::always_inline]] static __m256i min(__m256i a, __m256i b) { return _mm256_min_epu8(a, b); }
  [[gnu::always_inline]] static __m256i equal(__m256i a, __m256i b) {
    return _mm256_cmpeq_epi8(a, b);
  }
  [[gnu::always_inline]] static __m256i either(__m256i a, __m256i b) {
    return _mm256_or_si256(a, b);
  }
  // Bit i is the top bit of byte i. Unsigned, so that widening it cannot smear bit 31 upwards.
  [[gnu::always_inline]] static std::uint32_t bits(__m256i bytes) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
  }
};

}  // namespace

// Called through the registry of scans.
// cppcheck-suppress unusedFunction
std::size_t scan_avx2(const char*& pos, const char* end, std::uint64_t& lines, std::int32_t* values,
                      std::size_t room) {
  return BlockScan<Avx2>::scan(pos, end, lines, values, room);
}

}  // namespace matchcount
