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

  // The bits set: by the instruction where the instruction set has one, otherwise in registers,
  // since a call to the library's count would cost as much as the rest of a block's work.
  [[gnu::always_inline]] static int bit_count(std::uint64_t bits) {
    if constexpr (Classes::kCountsBits) {
      return __builtin_popcountll(bits);
    } else {
      bits -= (bits >> 1) & 0x5555555555555555ULL;
      bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
      bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
      return static_cast<int>((bits * 0x0101010101010101ULL) >> 56);
    }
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

  // The first of bits, or 63 where none is left: the lanes past a block's last number are
  // filled from there, and their values are never counted.
  [[gnu::always_inline]] static int first(std::uint64_t bits) {
    return __builtin_ctzll(bits | (std::uint64_t{1} << 63));
  }

  // Where the first of stops lies in block, and past it.
  [[gnu::always_inline]] static const char* next_end(const char* block, std::uint64_t& stops) {
    const char* end = block + first(stops);
    stops &= stops - 1;
    return end;
  }

  // Converts the count numbers that end at stops into values, four at a time straight from
  // registers: vectors loaded from scalars just stored would wait for the stores. Each number is
  // the run of digits that ends the bytes before its end, so its start is never needed: eight
  // bytes for numbers of at most eight digits and, with a sign, seven; sixteen for wide ones, of
  // at most sixteen and fifteen, which are checked against the 32-bit range. Returns false, with
  // values part written, if one lies outside it. Writes up to three values past count.
  template <bool kWide>
  [[gnu::always_inline]] static bool convert(const char* block, std::uint64_t stops,
                                             std::size_t count, std::int32_t* values) {
    for (std::size_t at = 0; at < count; at += 4) {
      const char* a = next_end(block, stops);
      const char* b = next_end(block, stops);
      const char* c = next_end(block, stops);
      const char* d = next_end(block, stops);
      if constexpr (kWide) {
        if (!Classes::convert_four_long(a, b, c, d, count - at, values + at)) return false;
      } else {
        Classes::convert_four(a, b, c, d, values + at);
      }
    }
    return true;
  }

  // Reads blocks in which every token is a number of at most eight bytes, its sign included,
  // without finding where each block's last token starts: the next block starts 64 bytes on,
  // whatever it holds, so that reading it never waits on the block before, and a token that runs
  // on into it is converted there, from the bytes before its end. Stops at a block that holds
  // anything else, a token longer than that, or more numbers than the room left, and leaves pos
  // at the start of a token that runs into that block.
  [[gnu::always_inline]] static void read_short_numbers(const char*& pos, const char* end,
                                                        std::uint64_t& lines, std::int32_t* values,
                                                        std::size_t room, std::size_t& count) {
    std::uint64_t carry = 0;    // 1 if the block before ends inside a token
    int carried = 0;            // that token's bytes in the block before
    bool sign_carried = false;  // whether that token is a sign alone, so far
    // A block holds at most 32 numbers, and their conversion writes up to three past them.
    while (end - pos >= kBlock && room - count >= kBlock / 2 + 4) {
      const BlockMasks masks = Classes::classify(pos);
      const std::uint64_t tokens = ~masks.spaces;
      const std::uint64_t after_token = (tokens << 1) | carry;
      const std::uint64_t starts = tokens & ~after_token;
      // A sign must start its token and come before a digit, in the next block if need be.
      const std::uint64_t leading_signs =
          masks.signs & starts & ((masks.digits >> 1) | (std::uint64_t{1} << 63));
      const std::uint64_t odd = tokens & ~masks.digits & ~leading_signs;
      // Runs of nine token bytes within the block, and the token that runs on into it.
      const std::uint64_t twos = tokens & (tokens >> 1);
      const std::uint64_t fours = twos & (twos >> 2);
      const std::uint64_t nines = fours & (fours >> 4) & (tokens >> 8);
      if ((odd | nines) != 0 || carried + first(masks.spaces) > 8 ||
          (sign_carried && (masks.digits & 1) == 0)) {
        break;
      }
      const std::uint64_t stops = masks.spaces & after_token;
      const auto numbers = static_cast<std::size_t>(bit_count(stops));
      convert<false>(pos, stops, numbers, values + count);
      count += numbers;
      lines += static_cast<std::uint64_t>(bit_count(masks.line_ends));
      carry = tokens >> 63;
      sign_carried = (leading_signs >> 63) != 0;
      // No run of nine, so the block holds whitespace, and its last token starts inside it.
      carried = carry != 0 ? __builtin_clzll(masks.spaces) : 0;
      pos += kBlock;
    }
    pos -= carried;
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
    // Whether the last block read held short numbers alone, so that the next may too; a block
    // of other tokens would be read twice.
    bool short_numbers = false;
    while (end - pos >= kBlock && count < room) {
      if constexpr (Classes::kConvertsFour) {
        if (short_numbers) {
          read_short_numbers(pos, end, lines, values, room, count);
          if (end - pos < kBlock || count >= room) break;
        }
      }
      const BlockMasks masks = Classes::classify(pos);
      // pos never lies inside a token, so a token byte at the block's first byte starts one.
      const std::uint64_t tokens = ~masks.spaces;
      std::uint64_t starts = tokens & ~(tokens << 1);
      // The whitespace just after each token that ends inside the block.
      std::uint64_t stops = masks.spaces & (tokens << 1);
      // The block is read up to `limit`: the start of a token that runs past it, or of the first
      // that holds a byte other than digits and a leading sign, or of the first past the room.
      int limit = kBlock;
      if (bit_count(starts) > bit_count(stops)) limit = highest(starts);
      const std::uint64_t odd =
          tokens & ~masks.digits & ~(masks.signs & starts & (masks.digits >> 1));
      if ((odd & below(limit)) != 0) limit = highest(starts & below(__builtin_ctzll(odd) + 1));
      std::uint64_t taken = starts & below(limit);
      if (static_cast<std::size_t>(bit_count(taken)) > room - count) {
        for (std::size_t left = room - count; left != 0; --left) taken &= taken - 1;
        limit = __builtin_ctzll(taken);
        taken = starts & below(limit);
      }
      if constexpr (Classes::kConvertsFour) {
        // Where every number fits a word, with its sign, the block's numbers are converted four
        // at a time; otherwise, where every one fits two words, two words a number, as long as
        // every value is in range. Either needs room for the last four whole. Runs of at least
        // two, four, eight and sixteen digits start at these.
        const std::uint64_t twos = masks.digits & (masks.digits >> 1);
        const std::uint64_t fours = twos & (twos >> 2);
        const std::uint64_t eights = fours & (fours >> 4);
        const std::uint64_t sixteens = eights & (eights >> 8);
        const auto taken_count = static_cast<std::size_t>(bit_count(taken));
        const bool roomy = room - count >= ((taken_count + 3) & ~std::size_t{3});
        const std::uint64_t wider_than_word =
            (eights & (masks.digits >> 8)) | (masks.signs & (eights >> 1));
        const std::uint64_t wider_than_two =
            (sixteens & (masks.digits >> 16)) | (masks.signs & (sixteens >> 1));
        bool converted = false;
        short_numbers = roomy && (wider_than_word & below(limit)) == 0;
        if (short_numbers) {
          converted = convert<false>(pos, stops, taken_count, values + count);
        } else if (roomy && (wider_than_two & below(limit)) == 0) {
          converted = convert<true>(pos, stops, taken_count, values + count);
        }
        if (converted) {
          count += taken_count;
          lines += static_cast<std::uint64_t>(bit_count(masks.line_ends & below(limit)));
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
      lines += static_cast<std::uint64_t>(bit_count(masks.line_ends & below(limit)));
      pos += limit;
      if (limit == 0 || taken != 0) break;
    }
    pos_ref = pos;
    lines_ref = lines;
    return count;
  }
};

}  // namespace matchcount
