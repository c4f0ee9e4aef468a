// The number reader: bytes to 32-bit integers, with the line and the text of a bad token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "parse/failure.hpp"
#include "parse/scans.hpp"

namespace matchcount {

// Where the bytes come from: reads up to size bytes into `into` and returns how many, 0 at the
// end of the input, or a negated errno.
using Source = std::function<long(char* into, std::size_t size)>;

// Bytes kept readable before and after the bytes read: after them, a byte that is never a digit
// and room for a number's conversion to look past it; before them, room for the scan's.
constexpr std::size_t kPadding = 16;

enum class Read { number, ended, not_integer, out_of_range, failed };

// Reads whitespace-separated integers through a buffer. It asks the source for more only when
// the token being read runs to the end of what it holds, so it never waits for input that lies
// beyond that token.
class Reader {
 public:
  // Reads runs of numbers with the scan given, the fastest this CPU has unless a test chooses.
  explicit Reader(Source source, Scan scan = best_scan().scan);

  // Reads numbers into values, at most room of them, for as long as each is an optional sign and
  // digits that stand for a 32-bit value and end inside the buffer. Returns how many it read,
  // and may have written over the rest of the room; next() reads whatever stopped it.
  std::size_t next_many(std::int32_t* values, std::size_t room);

  // Reads one number: an optional sign directly followed by decimal digits, in 32-bit range.
  Read next(std::int32_t& value);

  // The line on which the last token started, counted from 1.
  [[nodiscard]] std::uint64_t token_line() const { return token_line_; }

  // Bytes read from the source and not yet used: those left over, and the line the next of them
  // is on.
  [[nodiscard]] std::size_t buffered() const { return static_cast<std::size_t>(end_ - pos_); }
  [[nodiscard]] std::string_view leftover() const { return {pos_, buffered()}; }
  // Takes bytes, no more than a buffer holds, in place of those left over: they are read next,
  // and then the source.
  void replace_leftover(std::string_view bytes);
  [[nodiscard]] std::uint64_t line() const { return lines_; }

  // Writes the whole buffer now, for a reader of long input made beside others: their threads'
  // first reads would otherwise all fault in their fresh pages at once, and wait on each other
  // for the page tables these share.
  void touch_buffer();

  // Forgets what it holds, and reads on from its source as from the start of line 1: for a
  // source that has been moved to other bytes, whose next lies at offset `at` of its file.
  void restart(std::uint64_t at = 0);
  // Where the source's next byte lies, counting those it gave from where it started.
  [[nodiscard]] std::uint64_t source_offset() const { return source_offset_; }

  // Reads the bytes given where they lie, before any from its source, while it holds none: they
  // start at a token or whitespace, end where a token starts after whitespace, which the source
  // then gives, and have kPadding readable bytes before and after them.
  void lend(std::span<const char> bytes);

  // The errno of the read that failed, once next() has returned Read::failed.
  [[nodiscard]] int error() const { return error_; }

  // The last token as found, up to a few bytes past the kShown that a message shows: its sign
  // and digits if it was a number, otherwise everything up to the next whitespace, reading on if
  // need be.
  std::string token(bool number);

  // Why a read that returned `result`, anything but a number, stopped: the end of the input, a
  // failed read, or the last token, on its line counted after lines_before others.
  Failure failure(Read result, std::uint64_t lines_before = 0);

 private:
  bool refill();
  // Where the bytes read begin, after the padding that the scan may read.
  [[nodiscard]] char* data() const { return buffer_.get() + kPadding; }

  Source source_;
  Scan scan_;
  std::unique_ptr<char[]> buffer_;
  const char* pos_;
  // Ends the bytes held, at a byte that is neither whitespace nor a digit in the buffer, or at a
  // token's start in bytes lent.
  const char* end_;
  const char* token_;
  bool ended_ = false;
  int error_ = 0;
  std::uint64_t lines_ = 1;
  std::uint64_t token_line_ = 1;
  std::uint64_t source_offset_ = 0;
};

}  // namespace matchcount
