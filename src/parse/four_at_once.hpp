// Converting four numbers at once with AVX2, each from the bytes before its end: for the scans
// of the instruction sets that have AVX2.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace matchcount {

// The conversions of BlockOps, for an Isa that derives from FourAtOnce<Isa>: each file that
// compiles them gives them an Isa of its own, internal to that file, and so they are internal
// too, as BlockOps wants.
template <class Isa>
struct FourAtOnce {
  // The values of four runs of at most eight digits, one a word, each digit a byte that holds
  // its value, or its value negated for a negative number, the last digit in the lowest byte and
  // the bytes past the run zero.
  [[gnu::always_inline]] static __m128i eights(__m256i digits) {
    // Digits to pairs, pairs to fours in 32 bits, fours packed to 16 bits and combined to eights.
    const __m256i pairs = _mm256_maddubs_epi16(_mm256_set1_epi16(0x0a01), digits);
    const __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00640001));
    const __m256i eights =
        _mm256_madd_epi16(_mm256_packs_epi32(fours, fours), _mm256_set1_epi32(0x27100001));
    return _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(eights, _mm256_setr_epi32(0, 1, 4, 5, 0, 1, 4, 5)));
  }

  // Each word with its bytes in reverse order: the bytes just before a number's end then come
  // first, so that its run of digits is a run of low bytes.
  [[gnu::always_inline]] static __m256i reversed(__m256i words) {
    return _mm256_shuffle_epi8(
        words, _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3,
                                2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8));
  }

  // A word's digits, reversed, and where its first run of them ends.
  struct Run {
    __m256i from_zero;  // each byte's distance from '0'
    __m256i digits;     // all ones in the bytes of the run
    __m256i past;       // one in the byte just past the run, if it ends inside the word
  };

  [[gnu::always_inline]] static Run run_of(__m256i reversed_words) {
    const __m256i from_zero = _mm256_sub_epi8(reversed_words, _mm256_set1_epi8('0'));
    const __m256i digits =
        _mm256_cmpeq_epi8(_mm256_min_epu8(from_zero, _mm256_set1_epi8(9)), from_zero);
    // Adding one carries through the run's bytes of all ones and stops at the byte past it.
    const __m256i past = _mm256_add_epi64(digits, _mm256_set1_epi64x(1));
    return {from_zero, _mm256_andnot_si256(past, digits), past};
  }

  // Nonzero in each word whose byte just past its run of digits is a minus sign: only there does
  // `past` meet a minus rather than a digit or zero.
  [[gnu::always_inline]] static __m256i minus_past(__m256i reversed_words, const Run& run) {
    return _mm256_and_si256(_mm256_cmpeq_epi8(reversed_words, _mm256_set1_epi8('-')), run.past);
  }

  [[gnu::always_inline]] static long long word_before(const char* end) {
    long long word = 0;
    __builtin_memcpy(&word, end - 8, sizeof word);
    return word;
  }

  // Converts four numbers of at most eight digits at once, each the run of digits that ends the
  // eight bytes before its end, negative where a minus sign comes just before the run.
  [[gnu::always_inline]] static void convert_four(const char* a, const char* b, const char* c,
                                                  const char* d, std::int32_t* values) {
    const __m256i words =
        reversed(_mm256_set_epi64x(word_before(d), word_before(c), word_before(b), word_before(a)));
    const Run run = run_of(words);
    const __m256i positive = _mm256_cmpeq_epi64(minus_past(words, run), _mm256_setzero_si256());
    // Bytes above zero in the words of positive numbers, below it in those of negative ones.
    const __m256i signs = _mm256_xor_si256(positive, _mm256_set1_epi8(-128));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values),
                     eights(_mm256_sign_epi8(_mm256_and_si256(run.digits, run.from_zero), signs)));
  }

  // Converts `numbers` numbers, at most four, of at most sixteen digits at once, from the
  // sixteen bytes before each end: the eight lower digits and the rest apart. Returns false if
  // one lies outside the 32-bit range; writes four values.
  [[gnu::always_inline]] static bool convert_four_long(const char* a, const char* b, const char* c,
                                                       const char* d, std::size_t numbers,
                                                       std::int32_t* values) {
    const auto sixteen_before = [](const char* end) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    };
    const __m256i ac =
        _mm256_inserti128_si256(_mm256_castsi128_si256(sixteen_before(a)), sixteen_before(c), 1);
    const __m256i bd =
        _mm256_inserti128_si256(_mm256_castsi128_si256(sixteen_before(b)), sixteen_before(d), 1);
    const __m256i low = reversed(_mm256_unpackhi_epi64(ac, bd));
    const __m256i high = reversed(_mm256_unpacklo_epi64(ac, bd));
    const Run low_run = run_of(low);
    const Run high_run = run_of(high);
    // The higher word holds digits, or the sign, only where the lower is digits throughout: its
    // carry then runs out of the word.
    const __m256i low_whole = _mm256_cmpeq_epi64(low_run.past, _mm256_setzero_si256());
    const __m128i low_values = eights(_mm256_and_si256(low_run.digits, low_run.from_zero));
    const __m128i high_values =
        eights(_mm256_and_si256(_mm256_and_si256(high_run.digits, high_run.from_zero), low_whole));
    const __m256i magnitudes = _mm256_add_epi64(
        _mm256_mul_epu32(_mm256_cvtepu32_epi64(high_values), _mm256_set1_epi64x(100000000)),
        _mm256_cvtepu32_epi64(low_values));
    const __m256i minus = _mm256_or_si256(minus_past(low, low_run),
                                          _mm256_and_si256(minus_past(high, high_run), low_whole));
    const __m256i signs =
        _mm256_xor_si256(_mm256_cmpeq_epi64(minus, _mm256_setzero_si256()), _mm256_set1_epi8(-1));
    // 2^31 - 1 for a positive value, 2^31 for a negative one.
    const __m256i largest = _mm256_sub_epi64(_mm256_set1_epi64x(2147483647), signs);
    const auto over =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi64(magnitudes, largest)));
    // The lanes past the numbers hold whatever lies before the block's end.
    const std::uint32_t counted = numbers >= 4 ? ~0U : (1U << (8 * numbers)) - 1;
    if ((over & counted) != 0) return false;
    const __m256i signed_values = _mm256_sub_epi64(_mm256_xor_si256(magnitudes, signs), signs);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values),
                     _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
                         signed_values, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6))));
    return true;
  }
};

}  // namespace matchcount
