// The scan's operations on a block of bytes: its bytes classified at once, and numbers converted
// from where they end.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "parse/digits.hpp"

namespace matchcount {

// One bit a byte of a block, the first byte lowest. A block has as many bytes as a machine word
// has bits, so that each mask is one register: in a 32-bit build, masks of 64 bytes took two
// instructions for each operation and a library call for each search for a bit.
using BlockBits =
    std::conditional_t<sizeof(void*) >= sizeof(std::uint64_t), std::uint64_t, std::uint32_t>;

struct BlockMasks {
  BlockBits spaces;
  BlockBits line_ends;
  BlockBits digits;
  BlockBits signs;
  BlockBits minuses;
};

// What the scan does to a block of bytes, with the vector operations of Isa: a Vector of kWidth
// bytes, load(), splat(), sub(), equal(), either() and bits(), the mask of a vector's bytes that
// are all ones; at_most(), the bytes of one vector no greater than another's, unsigned, where one
// comparison gives them, or else min() of unsigned bytes; kCountsBits, whether it counts bits in
// one instruction; and, where it converts four numbers at once, convert_four() and
// convert_four_long(), or where it converts a block's numbers eight at once, convert_block().
// Each file that compiles it for an instruction set gives it an Isa of its own, internal to that
// file, which makes every member internal too: no copy compiled for one set is ever linked in
// place of another. It calls nothing that is not always inlined for that reason.
template <class Isa>
struct BlockOps {
  using Bits = BlockBits;
  static constexpr int kBlock = std::numeric_limits<Bits>::digits;
  static_assert(kBlock % Isa::kWidth == 0, "a block is whole vectors");
  // The bit of the block's last byte.
  static constexpr Bits kLast = Bits{1} << (kBlock - 1);
  static constexpr bool kConvertsBlock = requires(const char* block, std::int32_t* values) {
    Isa::template convert_block<false>(block, Bits{0}, std::size_t{0}, values);
  };
  static constexpr bool kConvertsFour = requires(const char* end, std::int32_t* values) {
    Isa::convert_four(end, end, end, end, values);
  };
  // How many numbers it converts at once: eight from a block's register, four from words, or
  // none, where each is converted alone.
  static constexpr std::size_t kAtOnce = kConvertsBlock ? 8 : kConvertsFour ? 4 : 0;

  // The bits below bit `at`, for at from 0 to kBlock.
  [[gnu::always_inline]] static Bits below(int at) {
    return at == kBlock ? ~Bits{0} : (Bits{1} << at) - 1;
  }

  // The bits set: by the instruction where the instruction set has one, otherwise in registers,
  // since a call to the library's count would cost as much as the rest of a block's work.
  [[gnu::always_inline]] static int bit_count(Bits bits) {
    if constexpr (Isa::kCountsBits) {
      return std::popcount(bits);
    } else {
      constexpr Bits kOnes = ~Bits{0};
      bits -= (bits >> 1) & (kOnes / 3);
      bits = (bits & (kOnes / 5)) + ((bits >> 2) & (kOnes / 5));
      bits = (bits + (bits >> 4)) & (kOnes / 17);
      return static_cast<int>((bits * (kOnes / 255)) >> (kBlock - 8));
    }
  }

  [[gnu::always_inline]] static int highest(Bits bits) {
    return kBlock - 1 - std::countl_zero(bits);
  }

  // The first of bits, or the last byte's where none is left: the lanes past a block's last
  // number are filled from there, and their values are never counted.
  [[gnu::always_inline]] static int first(Bits bits) { return std::countr_zero(bits | kLast); }

  // The bytes of a no greater than those of b, unsigned: in one comparison where the instruction
  // set has it, otherwise where the lesser of the two is a's.
  template <class Vector>
  [[gnu::always_inline]] static auto at_most(Vector a, Vector b) {
    if constexpr (requires { Isa::at_most(a, b); }) {
      return Isa::at_most(a, b);
    } else {
      return Isa::equal(Isa::min(a, b), a);
    }
  }

  [[gnu::always_inline]] static BlockMasks classify(const char* block) {
    BlockMasks masks{0, 0, 0, 0, 0};
    for (int at = 0; at < kBlock; at += Isa::kWidth) {
      const auto bytes = Isa::load(block + at);
      // A byte is in a range when its distance from the range's start, unsigned, is at most the
      // range's width: tab to carriage return are 9 to 13.
      const auto controls = at_most(Isa::sub(bytes, Isa::splat(9)), Isa::splat(4));
      const auto digits = at_most(Isa::sub(bytes, Isa::splat('0')), Isa::splat(9));
      const auto minuses = Isa::equal(bytes, Isa::splat('-'));
      const auto spaces = Isa::either(controls, Isa::equal(bytes, Isa::splat(' ')));
      masks.spaces |= Bits{Isa::bits(spaces)} << at;
      masks.line_ends |= Bits{Isa::bits(Isa::equal(bytes, Isa::splat('\n')))} << at;
      masks.digits |= Bits{Isa::bits(digits)} << at;
      masks.signs |= Bits{Isa::bits(Isa::either(minuses, Isa::equal(bytes, Isa::splat('+'))))}
                     << at;
      masks.minuses |= Bits{Isa::bits(minuses)} << at;
    }
    return masks;
  }

  // The value of the `length` digits, one to eight, that end just before `end`.
  [[gnu::always_inline]] static std::uint64_t digits_before(const char* end, std::size_t length) {
    std::uint64_t v = 0;
    __builtin_memcpy(&v, end - 8, sizeof v);
    // A digit character holds its value in its low four bits, and the bytes before the digits
    // become leading zeros.
    static constexpr std::uint64_t kDigitBits[9] = {
        0,
        0x0f00000000000000ULL,
        0x0f0f000000000000ULL,
        0x0f0f0f0000000000ULL,
        0x0f0f0f0f00000000ULL,
        0x0f0f0f0f0f000000ULL,
        0x0f0f0f0f0f0f0000ULL,
        0x0f0f0f0f0f0f0f00ULL,
        0x0f0f0f0f0f0f0f0fULL,
    };
    return combine_digits(v & kDigitBits[length]);
  }

  // Where the first of stops lies in block, and past it.
  [[gnu::always_inline]] static const char* next_end(const char* block, Bits& stops) {
    const char* end = block + first(stops);
    stops &= stops - 1;
    return end;
  }

  // Converts the count numbers that end at stops into values, kAtOnce at a time straight from
  // registers: vectors loaded from scalars just stored would wait for the stores. Each number is
  // the run of digits that ends the bytes before its end, so its start is never needed: eight
  // bytes for numbers of at most eight digits and, with a sign, seven; sixteen for wide ones, of
  // at most sixteen and fifteen, which are checked against the 32-bit range. Returns false, with
  // values part written, if one lies outside it. Writes up to kAtOnce - 1 values past count.
  template <bool kWide>
  [[gnu::always_inline]] static bool convert(const char* block, Bits stops, std::size_t count,
                                             std::int32_t* values) {
    if constexpr (kConvertsBlock) {
      return Isa::template convert_block<kWide>(block, stops, count, values);
    } else {
      for (std::size_t at = 0; at < count; at += 4) {
        const char* a = next_end(block, stops);
        const char* b = next_end(block, stops);
        const char* c = next_end(block, stops);
        const char* d = next_end(block, stops);
        if constexpr (kWide) {
          if (!Isa::convert_four_long(a, b, c, d, count - at, values + at)) return false;
        } else {
          Isa::convert_four(a, b, c, d, values + at);
        }
      }
      return true;
    }
  }
};

}  // namespace matchcount
