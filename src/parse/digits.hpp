// Converting a run of up to ten decimal digits at once, eight bytes in one word.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace matchcount {

[[gnu::always_inline]] inline bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
[[gnu::always_inline]] inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of the eight digits in a word, each a byte that holds its value, the highest digit
// in the lowest byte: pairs, fours and eights are combined in turn.
[[gnu::always_inline]] inline std::uint64_t combine_digits(std::uint64_t v) {
  v = (v * 10 + (v >> 8)) & 0x00ff00ff00ff00ffULL;
  v = (v * 100 + (v >> 16)) & 0x0000ffff0000ffffULL;
  return (v * 10000 + (v >> 32)) & 0xffffffffULL;
}

// If text starts with one to ten digits followed by something else, stores their value and
// returns how many there are; otherwise returns 0. Looks at up to eleven bytes, the first eight
// at once. Always inlined, and calling nothing, as it is compiled into code for several
// instruction sets.
[[gnu::always_inline]] inline std::size_t short_number(const char* text, std::uint64_t& magnitude) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  std::uint64_t chunk = 0;
  std::memcpy(&chunk, text, sizeof chunk);
  const std::uint64_t values = chunk - 0x3030303030303030;
  // The top bit of each byte that is not a digit: below '0' wraps, above '9' overflows 0x7f.
  const std::uint64_t others = (values | (values + 0x7676767676767676)) & 0x8080808080808080;
  const int length = others != 0 ? __builtin_ctzll(others) / 8 : 8;
  if (length == 0) return 0;
  // Move the digits to the top, the leading bytes becoming leading zeros.
  std::uint64_t v = combine_digits(values << (8 * (8 - length)));
  if (length < 8 || !is_digit(text[8])) {
    magnitude = v;
    return static_cast<std::size_t>(length);
  }
  // Nine or ten digits: the widest a 32-bit value takes.
  v = v * 10 + static_cast<std::uint64_t>(text[8] - '0');
  if (!is_digit(text[9])) {
    magnitude = v;
    return 9;
  }
  if (is_digit(text[10])) return 0;
  magnitude = v * 10 + static_cast<std::uint64_t>(text[9] - '0');
  return 10;
}

// Whether a magnitude of `length` digits, negated or not, lies outside the 32-bit range. Only
// ten digits can.
[[gnu::always_inline]] inline bool out_of_range(std::size_t length, std::uint64_t magnitude,
                                                bool negative) {
  return length == 10 &&
         magnitude > (std::uint64_t{1} << 31) - static_cast<std::uint64_t>(!negative);
}

[[gnu::always_inline]] inline std::int32_t signed_value(std::uint64_t magnitude, bool negative) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude));
}

}  // namespace matchcount
