// The scan's loop, for any instruction set that can classify the bytes of a 64-byte block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace matchcount {

// One bit a byte of a 64-byte block, the first byte lowest.
struct BlockMasks {
  std::uint64_t spaces;
  std::uint64_t line_ends;
  std::uint64_t digits;
  std::uint64_t signs;
  std::uint64_t minuses;
};

// The scan over blocks whose bytes Classes classifies, with
// `static BlockMasks classify(const char* block)`. Each file that compiles it for an instruction
// set gives it a Classes of its own, internal to that file, which makes every member internal
// too: no copy compiled for one set is ever linked in place of another. It calls nothing but
// builtins for that reason.
template <class Classes>
struct BlockScan {
  static constexpr int kBlock = 64;

  // The bits below bit `at`, for at from 0 to 64.
  [[gnu::always_inline]] static std::uint64_t below(int at) {
    return at == kBlock ? ~std::uint64_t{0} : (std::uint64_t{1} << at) - 1;
  }

  [[gnu::always_inline]] static int highest(std::uint64_t bits) {
    return 63 - __builtin_clzll(bits);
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
    return combine(v & kDigitBits[length]);
  }

  // The value of the digits in a word, each a byte that holds its value, the highest digit in
  // the lowest byte and the last in the highest: pairs, fours and eights are combined in turn.
  [[gnu::always_inline]] static std::uint64_t combine(std::uint64_t v) {
    v = (v * 10 + (v >> 8)) & 0x00ff00ff00ff00ffULL;
    v = (v * 100 + (v >> 16)) & 0x0000ffff0000ffffULL;
    return (v * 10000 + (v >> 32)) & 0xffffffffULL;
  }

  // Where a token ends, how many digits it has, and -1 if it is negative, else 0.
  struct Token {
    int stop;
    int length;
    std::int32_t negative;
  };

  // The next token at taken, which ends at the next of stops, and past both.
  [[gnu::always_inline]] static Token next_token(const BlockMasks& masks, std::uint64_t& taken,
                                                 std::uint64_t& stops) {
    const int start = __builtin_ctzll(taken);
    const int stop = __builtin_ctzll(stops);
    taken &= taken - 1;
    stops &= stops - 1;
    return {stop, stop - start - static_cast<int>((masks.signs >> start) & 1),
            -static_cast<std::int32_t>((masks.minuses >> start) & 1)};
  }

  // One number of at most eight digits: the word that ends with its digits, how far to shift
  // a mask to keep only those, and -1 if it is negative, else 0.
  struct Short {
    std::uint64_t word;
    std::uint64_t shift;
    std::int32_t negative;
  };

  [[gnu::always_inline]] static Short next_short(const char* block, const BlockMasks& masks,
                                                 std::uint64_t& taken, std::uint64_t& stops) {
    const Token token = next_token(masks, taken, stops);
    Short number{0, static_cast<std::uint64_t>(64 - 8 * token.length), token.negative};
    __builtin_memcpy(&number.word, block + token.stop - 8, sizeof number.word);
    return number;
  }

  // Converts the numbers at taken, which end at stops, each of at most eight digits, into values.
  // Four at a time where the instruction set can, straight from registers:
  // vectors loaded from scalars just stored would wait for the stores.
  [[gnu::always_inline]] static void convert_short(const char* block, const BlockMasks& masks,
                                                   std::uint64_t taken, std::uint64_t stops,
                                                   std::int32_t* values) {
    const auto count = static_cast<std::size_t>(__builtin_popcountll(taken));
    std::size_t at = 0;
    for (; at + 4 <= count; at += 4) {
      const Short a = next_short(block, masks, taken, stops);
      const Short b = next_short(block, masks, taken, stops);
      const Short c = next_short(block, masks, taken, stops);
      const Short d = next_short(block, masks, taken, stops);
      Classes::convert_four(a, b, c, d, values + at);
    }
    for (; at < count; ++at) {
      const Short one = next_short(block, masks, taken, stops);
      const auto magnitude =
          static_cast<std::int32_t>(combine(one.word & (0x0f0f0f0f0f0f0f0fULL << one.shift)));
      values[at] = (magnitude ^ one.negative) - one.negative;
    }
  }

  // One number of at most sixteen digits: the words that end with its lower eight digits and
  // with the rest, the shifts of the masks that keep only those, and -1 if it is negative.
  struct Long {
    std::uint64_t low;
    std::uint64_t high;
    std::uint64_t low_shift;
    std::uint64_t high_shift;
    std::int32_t negative;
  };

  [[gnu::always_inline]] static Long next_long(const char* block, const BlockMasks& masks,
                                               std::uint64_t& taken, std::uint64_t& stops) {
    const Token token = next_token(masks, taken, stops);
    const int length = token.length;
    // A shift of 64 keeps no digit: the high word of a number of at most eight.
    Long number{0, 0, static_cast<std::uint64_t>(length < 8 ? 64 - 8 * length : 0),
                static_cast<std::uint64_t>(length > 8 ? 128 - 8 * length : 64), token.negative};
    __builtin_memcpy(&number.low, block + token.stop - 8, sizeof number.low);
    __builtin_memcpy(&number.high, block + token.stop - 16, sizeof number.high);
    return number;
  }

  // The value of at most eight digits in the highest bytes of word, which shift keeps.
  [[gnu::always_inline]] static std::uint64_t eight_digits(std::uint64_t word,
                                                           std::uint64_t shift) {
    return shift >= 64 ? 0 : combine(word & (0x0f0f0f0f0f0f0f0fULL << shift));
  }

  // Converts the numbers at taken, which end at stops, each of at most sixteen digits, into
  // values; returns false, with values part written, if one lies outside the 32-bit range.
  [[gnu::always_inline]] static bool convert_long(const char* block, const BlockMasks& masks,
                                                  std::uint64_t taken, std::uint64_t stops,
                                                  std::int32_t* values) {
    const auto count = static_cast<std::size_t>(__builtin_popcountll(taken));
    std::size_t at = 0;
    for (; at + 4 <= count; at += 4) {
      const Long a = next_long(block, masks, taken, stops);
      const Long b = next_long(block, masks, taken, stops);
      const Long c = next_long(block, masks, taken, stops);
      const Long d = next_long(block, masks, taken, stops);
      if (!Classes::convert_four_long(a, b, c, d, values + at)) return false;
    }
    for (; at < count; ++at) {
      const Long one = next_long(block, masks, taken, stops);
      const std::uint64_t magnitude =
          eight_digits(one.high, one.high_shift) * 100000000 + eight_digits(one.low, one.low_shift);
      if (magnitude > (std::uint64_t{1} << 31) - static_cast<std::uint64_t>(one.negative + 1)) {
        return false;
      }
      // In unsigned arithmetic, as -2147483648 has no positive counterpart.
      const auto negative = static_cast<std::uint32_t>(one.negative);
      values[at] =
          static_cast<std::int32_t>((static_cast<std::uint32_t>(magnitude) ^ negative) - negative);
    }
    return true;
  }

  // A block's tokens are found from its masks all at once, so that each is converted
  // independently of the one before; a loop that finds each number's start from the end of the
  // last waits on every load.
  [[gnu::always_inline]] static std::size_t scan(const char*& pos_ref, const char* end,
                                                 std::uint64_t& lines_ref, std::int32_t* values,
                                                 std::size_t room) {
    const char* pos = pos_ref;
    std::uint64_t lines = lines_ref;
    std::size_t count = 0;
    while (end - pos >= kBlock && count < room) {
      const BlockMasks masks = Classes::classify(pos);
      // pos never lies inside a token, so a token byte at the block's first byte starts one.
      const std::uint64_t tokens = ~masks.spaces;
      std::uint64_t starts = tokens & ~(tokens << 1);
      // The whitespace just after each token that ends inside the block.
      std::uint64_t stops = masks.spaces & (tokens << 1);
      // The block is read up to `limit`: the start of a token that runs past it, or of the first
      // that holds a byte other than digits and a leading sign, or of the first past the room.
      int limit = kBlock;
      if (__builtin_popcountll(starts) > __builtin_popcountll(stops)) limit = highest(starts);
      const std::uint64_t odd =
          tokens & ~masks.digits & ~(masks.signs & starts & (masks.digits >> 1));
      if ((odd & below(limit)) != 0) limit = highest(starts & below(__builtin_ctzll(odd) + 1));
      std::uint64_t taken = starts & below(limit);
      if (static_cast<std::size_t>(__builtin_popcountll(taken)) > room - count) {
        for (std::size_t left = room - count; left != 0; --left) taken &= taken - 1;
        limit = __builtin_ctzll(taken);
        taken = starts & below(limit);
      }
      if constexpr (Classes::kConvertsFour) {
        // Where no number has more than eight digits, the block's numbers are gathered first and
        // converted four at a time.
        std::uint64_t runs = masks.digits;
        for (int digit = 1; digit <= 8; ++digit) runs &= masks.digits >> digit;
        // Otherwise, where none has more than sixteen, two words a number, as long as every
        // value is in range.
        bool converted = (runs & below(limit)) == 0;
        if (converted) {
          convert_short(pos, masks, taken, stops, values + count);
        } else if ((runs & (runs >> 8) & below(limit)) == 0) {
          converted = convert_long(pos, masks, taken, stops, values + count);
        }
        if (converted) {
          count += static_cast<std::size_t>(__builtin_popcountll(taken));
          lines += static_cast<std::uint64_t>(__builtin_popcountll(masks.line_ends & below(limit)));
          pos += limit;
          if (limit == 0) break;
          continue;
        }
      }
      while (taken != 0) {
        const int start = __builtin_ctzll(taken);
        const int stop = __builtin_ctzll(stops);
        taken &= taken - 1;
        stops &= stops - 1;
        const auto sign = static_cast<std::size_t>((masks.signs >> start) & 1);
        const bool negative = ((masks.minuses >> start) & 1) != 0;
        const auto length = static_cast<std::size_t>(stop - start) - sign;
        std::uint64_t magnitude = digits_before(pos + stop, length < 8 ? length : 8);
        if (length > 8) {
          // Nine digits or more, with leading zeros up to sixteen; longer ones are left to the
          // reader's loop, and so are values past the 32-bit range.
          const std::uint64_t largest = (std::uint64_t{1} << 31) - (negative ? 0 : 1);
          if (length <= 16) magnitude += digits_before(pos + stop - 8, length - 8) * 100000000;
          if (length > 16 || magnitude > largest) {
            limit = start;
            break;
          }
        }
        const std::uint64_t value = negative ? 0 - magnitude : magnitude;
        values[count++] = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
      }
      lines += static_cast<std::uint64_t>(__builtin_popcountll(masks.line_ends & below(limit)));
      pos += limit;
      if (limit == 0 || taken != 0) break;
    }
    pos_ref = pos;
    lines_ref = lines;
    return count;
  }
};

}  // namespace matchcount
