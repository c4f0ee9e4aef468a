// The byte operations of AVX-512 that classify a block: for the scans of the instruction sets
// that have AVX-512 F and BW.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace matchcount {

// A block in one 64-byte vector, classified into masks directly: a comparison gives the mask of
// a block's bytes at once, with no movemask to gather it. For an Isa that derives from
// Avx512Bytes<Isa>, which makes these internal to its file, as BlockOps wants.
template <class Isa>
struct Avx512Bytes {
  static constexpr int kWidth = 64;
  static constexpr bool kCountsBits = true;

  [[gnu::always_inline]] static __m512i load(const char* from) { return _mm512_loadu_si512(from); }
  [[gnu::always_inline]] static __m512i splat(char byte) { return _mm512_set1_epi8(byte); }
  [[gnu::always_inline]] static __m512i sub(__m512i a, __m512i b) { return _mm512_sub_epi8(a, b); }
  [[gnu::always_inline]] static __mmask64 equal(__m512i a, __m512i b) {
    return _mm512_cmpeq_epi8_mask(a, b);
  }
  [[gnu::always_inline]] static __mmask64 at_most(__m512i a, __m512i b) {
    return _mm512_cmple_epu8_mask(a, b);
  }
  [[gnu::always_inline]] static __mmask64 either(__mmask64 a, __mmask64 b) { return a | b; }
  [[gnu::always_inline]] static std::uint64_t bits(__mmask64 mask) { return mask; }
};

}  // namespace matchcount
