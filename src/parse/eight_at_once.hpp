// Converting a block's numbers eight at once with AVX-512 VBMI and VBMI2, the bytes before each
// end gathered from the block's own register: for the scans of the instruction sets that have
// them.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace matchcount {

// The conversion of BlockOps, for an Isa that derives from EightAtOnce<Isa>, which makes it
// internal to that Isa's file, as BlockOps wants. GCC 12 warns of the undefined vector that
// some of its AVX-512 intrinsics start from, so these use forms that start from zero.
template <class Isa>
struct EightAtOnce {
  static constexpr __mmask8 kEveryWord = 0xff;

  // A word's digits, reversed, as FourAtOnce finds them: each byte's distance from '0', kept
  // in the word's first run of digits and zero past it, and one in the byte just past the run,
  // if it ends inside the word.
  struct Run {
    __m512i digits;
    __m512i past;
  };

  [[gnu::always_inline]] static Run run_of(__m512i reversed_words) {
    const __m512i from_zero = _mm512_sub_epi8(reversed_words, _mm512_set1_epi8('0'));
    const __m512i digits = _mm512_movm_epi8(_mm512_cmple_epu8_mask(from_zero, _mm512_set1_epi8(9)));
    // Adding one carries through the run's bytes of all ones and stops at the byte past it.
    const __m512i past = _mm512_add_epi64(digits, _mm512_set1_epi64(1));
    // digits & ~past & from_zero
    return {_mm512_ternarylogic_epi64(digits, past, from_zero, 0x20), past};
  }

  // The words whose byte just past their run of digits is a minus sign.
  [[gnu::always_inline]] static __mmask8 minus_past(__m512i reversed_words, const Run& run) {
    const __mmask64 minus =
        _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(run.past, _mm512_set1_epi8(1)),
                                    reversed_words, _mm512_set1_epi8('-'));
    const __m512i bytes = _mm512_movm_epi8(minus);
    return _mm512_test_epi64_mask(bytes, bytes);
  }

  // The value of each word's run of at most eight digits, in the word's lower half.
  [[gnu::always_inline]] static __m512i eights(__m512i digits) {
    const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(0x0a01));
    const __m512i fours = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00640001));
    // Each word's higher four digits beside its lower four, in the 16 bits above them.
    return _mm512_madd_epi16(_mm512_or_si512(fours, _mm512_bsrli_epi128(fours, 2)),
                             _mm512_set1_epi32(0x27100001));
  }

  // Converts the count numbers that end at stops into values, eight at a time: in each word, the
  // eight bytes before a number's end, in reverse order, or for wide numbers the sixteen in two
  // words, as convert() of BlockOps wants them. The bytes before the block come from the 16
  // before it, in the top of a vector of their own. Returns false, with values part written, if
  // one lies outside the 32-bit range. Writes up to seven values past count.
  template <bool kWide>
  [[gnu::always_inline]] static bool convert_block(const char* block, std::uint64_t stops,
                                                   std::size_t count, std::int32_t* values) {
    const __m512i before = _mm512_maskz_loadu_epi8(0xffffULL << 48, block - 64);
    const __m512i bytes = _mm512_loadu_si512(block);
    const __m512i ends = _mm512_maskz_compress_epi8(
        stops, _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47,
                               46, 45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30,
                               29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13,
                               12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
    // Byte j of word i selects the end of the group's number i, less j + 1: indices from 64
    // on select the block's bytes, and those below, the bytes before it.
    __m512i which = _mm512_set_epi64(0x0707070707070707, 0x0606060606060606, 0x0505050505050505,
                                     0x0404040404040404, 0x0303030303030303, 0x0202020202020202,
                                     0x0101010101010101, 0);
    const __m512i back = _mm512_set1_epi64(0x38393a3b3c3d3e3f);
    for (std::size_t at = 0; at < count; at += 8) {
      const __m512i index = _mm512_add_epi8(_mm512_permutex2var_epi8(ends, which, ends), back);
      which = _mm512_add_epi8(which, _mm512_set1_epi8(8));
      const __m512i low = _mm512_permutex2var_epi8(before, index, bytes);
      const Run low_run = run_of(low);
      __mmask8 negative = minus_past(low, low_run);
      __m512i magnitudes = eights(low_run.digits);
      if constexpr (kWide) {
        const __m512i high =
            _mm512_permutex2var_epi8(before, _mm512_sub_epi8(index, _mm512_set1_epi8(8)), bytes);
        const Run high_run = run_of(high);
        // The higher word holds digits, or the sign, only where the lower is digits throughout:
        // its carry then runs out of the word.
        const __mmask8 low_whole = _mm512_cmpeq_epi64_mask(low_run.past, _mm512_setzero_si512());
        negative |= minus_past(high, high_run) & low_whole;
        const __m512i high_values = _mm512_maskz_mov_epi64(low_whole, eights(high_run.digits));
        magnitudes = _mm512_add_epi64(
            _mm512_maskz_mul_epu32(kEveryWord, high_values, _mm512_set1_epi64(100000000)),
            _mm512_and_si512(magnitudes, _mm512_set1_epi64(0xffffffff)));
        // 2^31 - 1 for a positive value, 2^31 for a negative one.
        const __m512i largest =
            _mm512_mask_add_epi64(_mm512_set1_epi64(2147483647), negative,
                                  _mm512_set1_epi64(2147483647), _mm512_set1_epi64(1));
        // The words past the numbers hold whatever lies before the block.
        const auto counted =
            static_cast<__mmask8>(count - at >= 8 ? kEveryWord : (1U << (count - at)) - 1);
        if (_mm512_mask_cmpgt_epu64_mask(counted, magnitudes, largest) != 0) return false;
      }
      magnitudes = _mm512_mask_sub_epi64(magnitudes, negative, _mm512_setzero_si512(), magnitudes);
      _mm512_mask_cvtepi64_storeu_epi32(values + at, kEveryWord, magnitudes);
    }
    return true;
  }
};

}  // namespace matchcount
