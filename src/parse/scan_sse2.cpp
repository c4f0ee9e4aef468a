// The scan compiled for SSE2: a block in four 16-byte vectors.
#include <emmintrin.h>

#include "parse/scan_kernel.hpp"

namespace matchcount {
namespace {

struct Sse2Classes {
  // Converting four numbers at once wants byte multiplies, which SSE2 lacks, and counting bits
  // an instruction that came later.
  static constexpr bool kConvertsFour = false;
  static constexpr bool kCountsBits = false;
  static void convert_four(const char* /*a*/, const char* /*b*/, const char* /*c*/,
                           const char* /*d*/, std::int32_t* /*values*/) {}
  static bool convert_four_long(const char* /*a*/, const char* /*b*/, const char* /*c*/,
                                const char* /*d*/, std::size_t /*numbers*/,
                                std::int32_t* /*values*/) {
    return false;
  }

  [[gnu::always_inline]] static std::uint64_t bits(__m128i bytes, int part) {
    return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(bytes))} << (16 * part);
  }

  [[gnu::always_inline]] static BlockMasks classify(const char* block) {
    BlockMasks masks{0, 0, 0, 0, 0};
    for (int part = 0; part < 4; ++part) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block) + part);
      // A byte is in a range when its distance from the range's start, unsigned, is at most the
      // range's width: tab to carriage return are 9 to 13.
      const __m128i from_tab = _mm_sub_epi8(bytes, _mm_set1_epi8(9));
      const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(from_tab, _mm_set1_epi8(4)), from_tab);
      const __m128i from_zero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
      const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(from_zero, _mm_set1_epi8(9)), from_zero);
      const __m128i minuses = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('-'));
      masks.spaces |= bits(_mm_or_si128(controls, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))), part);
      masks.line_ends |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), part);
      masks.digits |= bits(digits, part);
      masks.signs |= bits(_mm_or_si128(minuses, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('+'))), part);
      masks.minuses |= bits(minuses, part);
    }
    return masks;
  }
};

}  // namespace

// Called through the pointer that scan_for() returns.
// cppcheck-suppress unusedFunction
std::size_t scan_sse2(const char*& pos, const char* end, std::uint64_t& lines, std::int32_t* values,
                      std::size_t room) {
  return BlockScan<Sse2Classes>::scan(pos, end, lines, values, room);
}

}  // namespace matchcount
