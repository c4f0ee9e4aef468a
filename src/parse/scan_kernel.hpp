// The scan's loop, for any instruction set whose vectors can classify the bytes of a block.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "parse/block_ops.hpp"

namespace matchcount {

// The scan of parse/scans.hpp over blocks, for an Isa as BlockOps takes it.
template <class Isa>
struct BlockScan : BlockOps<Isa> {
  using Ops = BlockOps<Isa>;
  using Bits = typename Ops::Bits;
  using Ops::below;
  using Ops::bit_count;
  using Ops::classify;
  using Ops::first;
  using Ops::highest;
  using Ops::kAtOnce;
  using Ops::kBlock;
  using Ops::kLast;

  // The tokens of a block to read: those that start before `limit`, which is the start of a
  // token that runs past the block, or of the first that holds a byte other than digits and a
  // leading sign, or of the first past the room.
  struct Tokens {
    Bits taken;  // where each starts
    Bits stops;  // the whitespace just after each token that ends inside the block
    int limit;
  };

  // pos never lies inside a token, so a token byte at the block's first byte starts one.
  [[gnu::always_inline]] static Tokens tokens_to_read(const BlockMasks& masks, std::size_t room) {
    const Bits tokens = ~masks.spaces;
    const Bits starts = tokens & ~(tokens << 1);
    Tokens read{0, masks.spaces & (tokens << 1), kBlock};
    if (bit_count(starts) > bit_count(read.stops)) read.limit = highest(starts);
    const Bits odd = tokens & ~masks.digits & ~(masks.signs & starts & (masks.digits >> 1));
    if ((odd & below(read.limit)) != 0) {
      read.limit = highest(starts & below(std::countr_zero(odd) + 1));
    }
    read.taken = starts & below(read.limit);
    if (static_cast<std::size_t>(bit_count(read.taken)) > room) {
      for (std::size_t left = room; left != 0; --left) read.taken &= read.taken - 1;
      read.limit = std::countr_zero(read.taken);
      read.taken = starts & below(read.limit);
    }
    return read;
  }

  // Where every number fits a word, with its sign, the block's numbers are converted kAtOnce at
  // a time; otherwise, where every one fits two words, two words a number, as long as every
  // value is in range. Either needs room for the last kAtOnce whole. Returns whether it converted
  // them, and sets `numbers_alone` if so.
  [[gnu::always_inline]] static bool convert_at_once(const BlockMasks& masks, const Tokens& read,
                                                     std::size_t room, std::int32_t* values,
                                                     const char*& pos, std::size_t& lines,
                                                     std::size_t& count, bool& numbers_alone) {
    // Runs of at least two, four, eight and sixteen digits start at these.
    const Bits twos = masks.digits & (masks.digits >> 1);
    const Bits fours = twos & (twos >> 2);
    const Bits eights = fours & (fours >> 4);
    const Bits sixteens = eights & (eights >> 8);
    const auto taken = static_cast<std::size_t>(bit_count(read.taken));
    const bool roomy = room >= ((taken + kAtOnce - 1) & ~(kAtOnce - 1));
    const Bits wider_than_word = (eights & (masks.digits >> 8)) | (masks.signs & (eights >> 1));
    const Bits wider_than_two = (sixteens & (masks.digits >> 16)) | (masks.signs & (sixteens >> 1));
    bool converted = false;
    if (roomy && (wider_than_word & below(read.limit)) == 0) {
      converted = Ops::template convert<false>(pos, read.stops, taken, values);
    } else if (roomy && (wider_than_two & below(read.limit)) == 0) {
      converted = Ops::template convert<true>(pos, read.stops, taken, values);
    }
    numbers_alone = converted;
    if (!converted) return false;
    count += taken;
    lines += static_cast<std::size_t>(bit_count(masks.line_ends & below(read.limit)));
    pos += read.limit;
    return true;
  }

  // Converts the tokens one at a time. Returns whether the scan may go on to the next block.
  [[gnu::always_inline]] static bool convert_each(const BlockMasks& masks, Tokens read,
                                                  std::int32_t* values, const char*& pos,
                                                  std::size_t& lines, std::size_t& count) {
    while (read.taken != 0) {
      const int start = std::countr_zero(read.taken);
      const int stop = std::countr_zero(read.stops);
      read.taken &= read.taken - 1;
      read.stops &= read.stops - 1;
      const auto sign = static_cast<std::size_t>((masks.signs >> start) & 1);
      const bool negative = ((masks.minuses >> start) & 1) != 0;
      const auto length = static_cast<std::size_t>(stop - start) - sign;
      std::uint64_t magnitude = Ops::digits_before(pos + stop, length < 8 ? length : 8);
      if (length > 8) {
        // Nine digits or more, with leading zeros up to sixteen; longer ones are left to the
        // reader's loop, and so are values past the 32-bit range.
        const std::uint64_t largest = (std::uint64_t{1} << 31) - (negative ? 0 : 1);
        if (length <= 16) {
          magnitude += Ops::digits_before(pos + stop - 8, length - 8) * 100000000;
        }
        if (length > 16 || magnitude > largest) {
          read.limit = start;
          break;
        }
      }
      const std::uint64_t value = negative ? 0 - magnitude : magnitude;
      values[count++] = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    lines += static_cast<std::size_t>(bit_count(masks.line_ends & below(read.limit)));
    pos += read.limit;
    return read.limit != 0 && read.taken == 0;
  }

  // Reads blocks in which every token is a number of at most sixteen bytes, its sign included,
  // without finding where each block's last token starts: the next block starts a block on,
  // whatever it holds, so that reading it never waits on the block before, and a token that runs
  // on into it is converted there, from the bytes before its end. A block whose tokens all fit a
  // word is converted a word a number, any other two words a number. Stops at a block that holds
  // anything else, a token longer than that, a value out of range or more numbers than the room
  // left, and leaves pos at the start of a token that runs into that block.
  [[gnu::always_inline]] static void read_blocks_apart(const char*& pos, const char* end,
                                                       std::size_t& lines, std::int32_t* values,
                                                       std::size_t room, std::size_t& count) {
    Bits carry = 0;             // 1 if the block before ends inside a token
    int carried = 0;            // that token's bytes in the block before
    bool sign_carried = false;  // whether that token is a sign alone, so far
    // A block holds at most kBlock / 2 numbers, and their conversion writes up to kAtOnce - 1
    // past them.
    while (end - pos >= kBlock && room - count >= kBlock / 2 + kAtOnce) {
      const BlockMasks masks = classify(pos);
      const Bits tokens = ~masks.spaces;
      const Bits after_token = (tokens << 1) | carry;
      const Bits starts = tokens & ~after_token;
      // A sign must start its token and come before a digit, in the next block if need be.
      const Bits leading_signs = masks.signs & starts & ((masks.digits >> 1) | kLast);
      const Bits odd = tokens & ~masks.digits & ~leading_signs;
      // Runs of nine and of seventeen token bytes within the block, and the token that runs on
      // into it.
      const Bits twos = tokens & (tokens >> 1);
      const Bits fours = twos & (twos >> 2);
      const Bits eights = fours & (fours >> 4);
      const Bits nines = eights & (tokens >> 8);
      const int first_token = carried + first(masks.spaces);
      if ((odd | (nines & (eights >> 8) & (tokens >> 16))) != 0 || first_token > 16 ||
          (sign_carried && (masks.digits & 1) == 0)) {
        break;
      }
      const Bits stops = masks.spaces & after_token;
      const auto numbers = static_cast<std::size_t>(bit_count(stops));
      if (nines == 0 && first_token <= 8) {
        Ops::template convert<false>(pos, stops, numbers, values + count);
      } else if (!Ops::template convert<true>(pos, stops, numbers, values + count)) {
        break;
      }
      count += numbers;
      lines += static_cast<std::size_t>(bit_count(masks.line_ends));
      carry = tokens >> (kBlock - 1);
      sign_carried = (leading_signs >> (kBlock - 1)) != 0;
      // No run of seventeen, so the block holds whitespace, and its last token starts inside it.
      carried = carry != 0 ? std::countl_zero(masks.spaces) : 0;
      pos += kBlock;
    }
    pos -= carried;
  }

  // A block's tokens are found from its masks all at once, so that each is converted
  // independently of the one before; a loop that finds each number's start from the end of the
  // last waits on every load.
  [[gnu::always_inline]] static std::size_t scan(const char*& place, const char* end,
                                                 std::uint64_t& lines, std::int32_t* values,
                                                 std::size_t room) {
    // The place is the caller's until the call ends: a copy of it may stay in a register.
    const char* pos = place;
    std::size_t count = 0;
    // The line ends passed in this call, fewer than the bytes it reads: a word, not the caller's
    // count, which a 32-bit build keeps in two registers.
    std::size_t ends = 0;
    // Whether the last block read held numbers alone, so that the next may too; a block of other
    // tokens would be read twice.
    bool numbers_alone = false;
    while (end - pos >= kBlock && count < room) {
      if constexpr (kAtOnce != 0) {
        if (numbers_alone) {
          read_blocks_apart(pos, end, ends, values, room, count);
          if (end - pos < kBlock || count >= room) break;
        }
      }
      const BlockMasks masks = classify(pos);
      const Tokens read = tokens_to_read(masks, room - count);
      if constexpr (kAtOnce != 0) {
        if (convert_at_once(masks, read, room - count, values + count, pos, ends, count,
                            numbers_alone)) {
          if (read.limit == 0) break;
          continue;
        }
      }
      if (!convert_each(masks, read, values, pos, ends, count)) break;
    }
    place = pos;
    lines += ends;
    return count;
  }
};

}  // namespace matchcount
