// The number reader: bytes to 32-bit integers, with the line and the text of a bad token.
#include "parse/reader.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "parse/digits.hpp"
#include "platform/cache_lines.hpp"
#include "tuning.hpp"

namespace matchcount {
namespace {

constexpr std::size_t kBufferSize = tuning::kReadBlock;
// Bytes of a token kept when the buffer is refilled in the middle of it, enough to show it.
constexpr std::size_t kKept = 64;
// The buffer's bytes: the data after the padding a scan may read before it, and after it the
// padding it may read past a read that lands a cache line in.
constexpr std::size_t kBufferBytes = kPadding + kCacheLine + kBufferSize + kPadding;

}  // namespace

// The buffer is left uninitialized, so that a short input touches only the pages it uses. Each
// read lands up to a cache line past its start, where its bytes lie in the source's pages.
Reader::Reader(Source source, Scan scan)
    : source_(std::move(source)),
      scan_(scan),
      buffer_(new char[kBufferBytes]),
      pos_(data()),
      end_(data()),
      token_(data()) {
  std::memset(buffer_.get(), 0, kPadding);
  std::memset(data(), 0, kPadding);
}

void Reader::touch_buffer() { std::memset(buffer_.get(), 0, kBufferBytes); }

void Reader::restart(std::uint64_t at) {
  source_offset_ = at;
  end_ = data();
  pos_ = token_ = end_;
  std::memset(data(), 0, kPadding);
  ended_ = false;
  error_ = 0;
  lines_ = token_line_ = 1;
}

void Reader::lend(std::span<const char> bytes) {
  if (bytes.empty() || buffered() != 0) return;
  pos_ = token_ = bytes.data();
  end_ = bytes.data() + bytes.size();
}

void Reader::replace_leftover(std::string_view bytes) {
  bytes = bytes.substr(0, kBufferSize);
  std::memmove(data(), bytes.data(), bytes.size());
  end_ = data() + bytes.size();
  pos_ = token_ = data();
  std::memset(data() + bytes.size(), 0, kPadding);
}

// The position is kept in locals here, so that it stays in registers. The scan reads most
// numbers; this loop reads the rest of a buffer and whatever the scan leaves to it.
std::size_t Reader::next_many(std::int32_t* values, std::size_t room) {
  const char* pos = pos_;
  std::uint64_t lines = lines_;
  std::size_t count = 0;
  while (count < room) {
    if (scan_ != nullptr) {
      count += scan_(pos, end_, lines, values + count, room - count);
      if (count == room) break;
    }
    while (is_space(*pos)) {
      lines += static_cast<std::uint64_t>(*pos == '\n');
      ++pos;
    }
    // Bytes lent end at the start of a token that is not theirs.
    if (pos == end_) break;
    const bool negative = *pos == '-';
    const char* digits = pos + static_cast<int>(negative || *pos == '+');
    std::uint64_t magnitude = 0;
    std::size_t length = short_number(digits, magnitude);
    if (length == 0 && *digits == '0') {
      // More than ten digits, some of them leading zeros. The byte after the data is never a
      // digit, so this stops inside the buffer.
      while (digits[0] == '0' && is_digit(digits[1])) ++digits;
      length = short_number(digits, magnitude);
    }
    // A number that reaches the end of the buffer may go on in the next read; next() reads it,
    // and reports one out of range.
    if (length == 0 || digits + length == end_ || out_of_range(length, magnitude, negative)) {
      break;
    }
    pos = digits + length;
    values[count++] = signed_value(magnitude, negative);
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
  if (number) {
    // A scan may have read on past the number's end, over the whitespace after it.
    const char* const end = std::min(pos_, token_ + kKept);
    const char* digits =
        token_ + static_cast<int>(token_ != end && (*token_ == '-' || *token_ == '+'));
    while (digits != end && is_digit(*digits)) ++digits;
    return {token_, digits};
  }
  std::string text;
  pos_ = token_;
  while (text.size() <= kShown && !(pos_ == end_ && !refill()) && !is_space(*pos_)) {
    text += *pos_++;
  }
  return text;
}

Failure Reader::failure(Read result, std::uint64_t lines_before) {
  switch (result) {
    case Read::ended:
      return {.kind = Failure::Kind::ended};
    case Read::failed:
      return {.kind = Failure::Kind::read_error, .error = error_};
    case Read::out_of_range:
      return {.kind = Failure::Kind::out_of_range,
              .line = lines_before + token_line_,
              .token = token(true)};
    case Read::not_integer:
    case Read::number:
      break;
  }
  return {.kind = Failure::Kind::not_integer,
          .line = lines_before + token_line_,
          .token = token(false)};
}

// Reads more after the current token's start, keeping enough of the token to show it; false at
// the end of the input or on a read error. Called only once every byte held has been used.
bool Reader::refill() {
  if (ended_ || error_ != 0) return false;
  const std::size_t kept = std::min(static_cast<std::size_t>(end_ - token_), kKept);
  char* const start = placed_like(data(), source_offset_ - kept);
  std::memmove(start, token_, kept);
  // The scan finds a number's digits as the run that ends them, looking before its start: no
  // digit of an earlier read may lie just before the first.
  std::memset(start - kPadding, 0, kPadding);
  token_ = start;
  char* end = start + kept;
  pos_ = end;
  const long got = source_(end, kBufferSize - kept);
  if (got > 0) {
    source_offset_ += static_cast<std::uint64_t>(got);
    end += got;
  } else if (got < 0) {
    error_ = static_cast<int>(-got);
  } else {
    ended_ = true;
  }
  std::memset(end, 0, kPadding);
  end_ = end;
  return end_ != pos_;
}

}  // namespace matchcount
