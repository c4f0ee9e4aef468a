// The scan compiled for AVX2: a block in two 32-byte vectors.
#include <immintrin.h>

#include "scan_kernel.hpp"

namespace matchcount {
namespace {

struct Avx2Classes {
  [[gnu::always_inline]] static std::uint64_t bits(__m256i bytes, int part) {
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes))} << (32 * part);
  }

  [[gnu::always_inline]] static BlockMasks classify(const char* block) {
    BlockMasks masks{0, 0, 0, 0, 0};
    for (int part = 0; part < 2; ++part) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block) + part);
      // A byte is in a range when its distance from the range's start, unsigned, is at most the
      // range's width: tab to carriage return are 9 to 13.
      const __m256i from_tab = _mm256_sub_epi8(bytes, _mm256_set1_epi8(9));
      const __m256i controls =
          _mm256_cmpeq_epi8(_mm256_min_epu8(from_tab, _mm256_set1_epi8(4)), from_tab);
      const __m256i from_zero = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
      const __m256i digits =
          _mm256_cmpeq_epi8(_mm256_min_epu8(from_zero, _mm256_set1_epi8(9)), from_zero);
      const __m256i minuses = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('-'));
      masks.spaces |=
          bits(_mm256_or_si256(controls, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' '))), part);
      masks.line_ends |= bits(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n')), part);
      masks.digits |= bits(digits, part);
      masks.signs |=
          bits(_mm256_or_si256(minuses, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('+'))), part);
      masks.minuses |= bits(minuses, part);
    }
    return masks;
  }
};

}  // namespace

// Called through the pointer that scan_for() returns.
// cppcheck-suppress unusedFunction
std::size_t scan_avx2(const char*& pos, const char* end, std::uint64_t& lines, std::int32_t* values,
                      std::size_t room) {
  return BlockScan<Avx2Classes>::scan(pos, end, lines, values, room);
}

}  // namespace matchcount
