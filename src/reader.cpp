// The number reader: bytes to 32-bit integers, with the line and the text of a bad token.
#include "reader.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "sizes.hpp"

namespace matchcount {
namespace {

constexpr std::size_t kBufferSize = sizes::kReadBlock;
// Bytes after the data: one that is never a digit, then room for short_number to look past it.
constexpr std::size_t kPadding = 16;
// Bytes of a token kept when the buffer is refilled in the middle of it, enough to show it.
constexpr std::size_t kKept = 64;

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// If text starts with one to ten digits followed by something else, stores their value and
// returns how many there are; otherwise returns 0. Looks at up to eleven bytes, the first eight
// at once.
[[gnu::always_inline]] inline std::size_t short_number(const char* text, std::uint64_t& magnitude) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  std::uint64_t chunk = 0;
  std::memcpy(&chunk, text, sizeof chunk);
  const std::uint64_t values = chunk - 0x3030303030303030;
  // The top bit of each byte that is not a digit: below '0' wraps, above '9' overflows 0x7f.
  const std::uint64_t others = (values | (values + 0x7676767676767676)) & 0x8080808080808080;
  const int length = others != 0 ? std::countr_zero(others) / 8 : 8;
  if (length == 0) return 0;
  // Move the digits to the top, the leading bytes becoming leading zeros, and combine them in
  // pairs, fours and eights.
  std::uint64_t v = values << (8 * (8 - length));
  v = (v * 10 + (v >> 8)) & 0x00ff00ff00ff00ff;
  v = (v * 100 + (v >> 16)) & 0x0000ffff0000ffff;
  v = (v * 10000 + (v >> 32)) & 0xffffffff;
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

}  // namespace

// The buffer is left uninitialized, so that a short input touches only the pages it uses.
Reader::Reader(Source source)
    : source_(std::move(source)), buffer_(new char[kBufferSize + kPadding]) {
  pos_ = end_ = token_ = buffer_.get();
  std::memset(end_, 0, kPadding);
}

// The position is kept in locals here, so that it stays in registers.
std::size_t Reader::next_many(std::int32_t* values, std::size_t room) {
  char* pos = pos_;
  std::uint64_t lines = lines_;
  std::size_t count = 0;
  for (; count < room; ++count) {
    while (is_space(*pos)) {
      lines += static_cast<std::uint64_t>(*pos == '\n');
      ++pos;
    }
    const bool negative = *pos == '-';
    char* digits = pos + static_cast<int>(negative || *pos == '+');
    std::uint64_t magnitude = 0;
    std::size_t length = short_number(digits, magnitude);
    if (length == 0 && *digits == '0') {
      // More than ten digits, some of them leading zeros. The byte after the data is never a
      // digit, so this stops inside the buffer.
      while (digits[0] == '0' && is_digit(digits[1])) ++digits;
      length = short_number(digits, magnitude);
    }
    if (length == 0 || digits + length == end_) break;
    // Only ten digits can pass the 32-bit range; next() reports them.
    if (length == 10 &&
        magnitude > (std::uint64_t{1} << 31) - static_cast<std::uint64_t>(!negative)) {
      break;
    }
    pos = digits + length;
    values[count] =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude));
  }
  pos_ = pos;
  lines_ = lines;
  return count;
}

Read Reader::next(std::int32_t& value) {
  for (;;) {
    while (is_space(*pos_)) {
      lines_ += static_cast<std::uint64_t>(*pos_ == '\n');
      ++pos_;
    }
    if (pos_ != end_) break;
    token_ = pos_;
    if (!refill()) return error_ != 0 ? Read::failed : Read::ended;
  }
  token_ = pos_;
  token_line_ = lines_;
  if (next_many(&value, 1) == 1) return Read::number;
  const bool negative = *pos_ == '-';
  if (negative || *pos_ == '+') {
    ++pos_;
    if (pos_ == end_) refill();
  }
  if (!is_digit(*pos_)) return error_ != 0 ? Read::failed : Read::not_integer;
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  std::uint64_t magnitude = 0;
  bool too_large = false;
  do {
    // The byte after the data is never a digit, so this stops at the end of the buffer.
    while (is_digit(*pos_)) {
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(*pos_ - '0');
      if (magnitude > limit) {
        too_large = true;
        magnitude = limit;
      }
      ++pos_;
    }
  } while (pos_ == end_ && refill());
  if (error_ != 0) return Read::failed;
  if (too_large) return Read::out_of_range;
  value = static_cast<std::int32_t>(negative ? 0 - magnitude : magnitude);
  return Read::number;
}

std::string Reader::token(bool number) {
  if (number) return {token_, std::min(pos_, token_ + kKept)};
  std::string text;
  pos_ = token_;
  while (text.size() <= kShown && !(pos_ == end_ && !refill()) && !is_space(*pos_)) {
    text += *pos_++;
  }
  return text;
}

// Reads more after the current token's start, keeping enough of the token to show it; false at
// the end of the input or on a read error. Called only once every byte held has been used.
bool Reader::refill() {
  if (ended_ || error_ != 0) return false;
  const std::size_t kept = std::min(static_cast<std::size_t>(end_ - token_), kKept);
  std::memmove(buffer_.get(), token_, kept);
  token_ = buffer_.get();
  pos_ = end_ = token_ + kept;
  const long got = source_(end_, kBufferSize - kept);
  if (got > 0) {
    end_ += got;
  } else if (got < 0) {
    error_ = static_cast<int>(-got);
  } else {
    ended_ = true;
  }
  std::memset(end_, 0, kPadding);
  return end_ != pos_;
}

}  // namespace matchcount
