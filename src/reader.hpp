// The number reader: bytes to 32-bit integers, with the line and the text of a bad token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace matchcount {

// Where the bytes come from: reads up to size bytes into `into` and returns how many, 0 at the
// end of the input, or a negated errno.
using Source = std::function<long(char* into, std::size_t size)>;

// Bytes of a bad token that a message shows before it cuts it short.
constexpr std::size_t kShown = 40;

enum class Read { number, ended, not_integer, out_of_range, failed };

// Reads whitespace-separated integers through a buffer. It asks the source for more only when
// the token being read runs to the end of what it holds, so it never waits for input that lies
// beyond that token.
class Reader {
 public:
  explicit Reader(Source source);

  // Reads numbers into values, at most room of them, for as long as each is an optional sign and
  // one to eight digits that end inside the buffer. Returns how many it read; next() reads
  // whatever stopped it.
  std::size_t next_many(std::int32_t* values, std::size_t room);

  // Reads one number: an optional sign directly followed by decimal digits, in 32-bit range.
  Read next(std::int32_t& value);

  // The line on which the last token started, counted from 1.
  [[nodiscard]] std::uint64_t token_line() const { return token_line_; }

  // The errno of the read that failed, once next() has returned Read::failed.
  [[nodiscard]] int error() const { return error_; }

  // The last token as found, up to a few bytes past the kShown that a message shows: its sign
  // and digits if it was a number, otherwise everything up to the next whitespace, reading on if
  // need be.
  std::string token(bool number);

 private:
  bool refill();

  Source source_;
  std::unique_ptr<char[]> buffer_;
  char* pos_;
  char* end_;
  char* token_;
  bool ended_ = false;
  int error_ = 0;
  std::uint64_t lines_ = 1;
  std::uint64_t token_line_ = 1;
};

}  // namespace matchcount
