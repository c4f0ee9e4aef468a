// The scan compiled for AVX2: a block in two 32-byte vectors.
#include <immintrin.h>

#include "scan_kernel.hpp"

namespace matchcount {
namespace {

struct Avx2Classes {
  static constexpr bool kConvertsFour = true;

  // The values of four runs of at most eight digits, each in the highest bytes of its word,
  // which its shift keeps; a shift of 64 keeps none.
  [[gnu::always_inline]] static __m128i eights(__m256i words, __m256i shifts) {
    const __m256i keep = _mm256_sllv_epi64(_mm256_set1_epi8(0x0f), shifts);
    // Digits to pairs, pairs to fours in 32 bits, fours packed to 16 bits and combined to eights;
    // the higher digits lie at the lower addresses.
    const __m256i pairs =
        _mm256_maddubs_epi16(_mm256_and_si256(words, keep), _mm256_set1_epi16(0x010a));
    const __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));
    const __m256i eights =
        _mm256_madd_epi16(_mm256_packus_epi32(fours, fours), _mm256_set1_epi32(0x00012710));
    return _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(eights, _mm256_setr_epi32(0, 1, 4, 5, 0, 1, 4, 5)));
  }

  static __m256i four(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
    return _mm256_set_epi64x(static_cast<long long>(d), static_cast<long long>(c),
                             static_cast<long long>(b), static_cast<long long>(a));
  }

  // Converts four numbers of at most eight digits at once.
  template <class Short>
  [[gnu::always_inline]] static void convert_four(const Short& a, const Short& b, const Short& c,
                                                  const Short& d, std::int32_t* values) {
    const __m128i magnitudes =
        eights(four(a.word, b.word, c.word, d.word), four(a.shift, b.shift, c.shift, d.shift));
    const __m128i signs = _mm_set_epi32(d.negative, c.negative, b.negative, a.negative);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values),
                     _mm_sub_epi32(_mm_xor_si128(magnitudes, signs), signs));
  }

  // Converts four numbers of at most sixteen digits at once, the higher eight digits and the
  // lower apart; returns false if one lies outside the 32-bit range.
  template <class Long>
  [[gnu::always_inline]] static bool convert_four_long(const Long& a, const Long& b, const Long& c,
                                                       const Long& d, std::int32_t* values) {
    const __m128i low = eights(four(a.low, b.low, c.low, d.low),
                               four(a.low_shift, b.low_shift, c.low_shift, d.low_shift));
    const __m128i high = eights(four(a.high, b.high, c.high, d.high),
                                four(a.high_shift, b.high_shift, c.high_shift, d.high_shift));
    const __m256i magnitudes = _mm256_add_epi64(
        _mm256_mul_epu32(_mm256_cvtepu32_epi64(high), _mm256_set1_epi64x(100000000)),
        _mm256_cvtepu32_epi64(low));
    const __m256i signs =
        _mm256_cvtepi32_epi64(_mm_set_epi32(d.negative, c.negative, b.negative, a.negative));
    // 2^31 - 1 for a positive value, 2^31 for a negative one.
    const __m256i largest = _mm256_sub_epi64(_mm256_set1_epi64x(2147483647), signs);
    if (_mm256_movemask_epi8(_mm256_cmpgt_epi64(magnitudes, largest)) != 0) return false;
    const __m256i signed_values = _mm256_sub_epi64(_mm256_xor_si256(magnitudes, signs), signs);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values),
                     _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
                         signed_values, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6))));
    return true;
  }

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
