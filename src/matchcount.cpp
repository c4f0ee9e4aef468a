#include "matchcount.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace matchcount {
namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 20;
// Bytes of a token kept when the buffer is refilled in the middle of it, enough to show it.
constexpr std::size_t kKept = 64;
// Bytes of a bad token shown in a message before it is cut short.
constexpr std::size_t kShown = 40;
// Entries reserved before any is read, so that a length the input never backs costs little.
constexpr std::size_t kFirstReserve = std::size_t{1} << 16;

long read_some(int fd, char* into, std::size_t size) {
#ifdef _WIN32
  return _read(fd, into, static_cast<unsigned>(size));
#else
  return ::read(fd, into, size);
#endif
}

long write_some(int fd, const char* from, std::size_t size) {
#ifdef _WIN32
  return _write(fd, from, static_cast<unsigned>(size));
#else
  return ::write(fd, from, size);
#endif
}

// Returns 0, or the errno of the write that failed.
int write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const long wrote = write_some(fd, text.data() + done, text.size() - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && errno == EINTR) {
      continue;
    } else {
      return wrote < 0 ? errno : EIO;
    }
  }
  return 0;
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

enum class Read { number, ended, not_integer, out_of_range, failed };

// Reads integers from a descriptor through a buffer. It asks the descriptor for more only when
// the token being read runs to the end of what it holds, so it never waits for input that lies
// beyond that token.
class Input {
 public:
  explicit Input(int fd) : fd_(fd), buffer_(kBufferSize + 1) {
    pos_ = end_ = token_ = buffer_.data();
    *end_ = '\0';
  }

  Read next(std::int32_t& value) {
    for (;;) {
      while (is_space(*pos_)) {
        lines_ += *pos_ == '\n';
        ++pos_;
      }
      if (pos_ != end_) break;
      token_ = pos_;
      if (!refill()) return error_ != 0 ? Read::failed : Read::ended;
    }
    token_ = pos_;
    token_line_ = lines_;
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

  // The line on which the last token started, counted from 1.
  std::uint64_t token_line() const { return token_line_; }

  int error() const { return error_; }

  // The last token, quoted and escaped for a message: its sign and digits if it was a number,
  // otherwise everything up to the next whitespace. Reads on to find the end if need be.
  std::string token_text(bool number) {
    std::string text;
    if (number) {
      text.assign(token_, pos_);
    } else {
      pos_ = token_;
      while (text.size() <= kShown && !(pos_ == end_ && !refill()) && !is_space(*pos_)) {
        text += *pos_++;
      }
    }
    return quote(text);
  }

 private:
  static std::string quote(const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (std::size_t i = 0; i < std::min(text.size(), kShown); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte == '"' || byte == '\\') {
        quoted += '\\';
        quoted += static_cast<char>(byte);
      } else if (byte >= 0x20 && byte < 0x7f) {
        quoted += static_cast<char>(byte);
      } else {
        quoted += "\\x";
        quoted += hex[byte >> 4];
        quoted += hex[byte & 15];
      }
    }
    if (text.size() > kShown) quoted += "...";
    return quoted + '"';
  }

  // Reads more after the current token's start, keeping enough of the token to show it; false at
  // the end of the input or on a read error. Called only once every byte held has been used.
  bool refill() {
    if (ended_ || error_ != 0) return false;
    const std::size_t kept = std::min(static_cast<std::size_t>(end_ - token_), kKept);
    std::memmove(buffer_.data(), token_, kept);
    token_ = buffer_.data();
    pos_ = end_ = token_ + kept;
    for (;;) {
      const long got = read_some(fd_, end_, kBufferSize - kept);
      if (got > 0) {
        end_ += got;
        break;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        error_ = errno;
      } else {
        ended_ = true;
      }
      break;
    }
    *end_ = '\0';
    return end_ != pos_;
  }

  int fd_;
  std::vector<char> buffer_;
  char* pos_;
  char* end_;
  char* token_;
  bool ended_ = false;
  int error_ = 0;
  std::uint64_t lines_ = 1;
  std::uint64_t token_line_ = 1;
};

std::string entries(std::int32_t count) {
  return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

// Why a read of the named item failed, or an empty string if it did not.
std::string problem(Input& input, Read result, const std::string& item) {
  switch (result) {
    case Read::number:
    case Read::ended:
      break;
    case Read::failed:
      return std::string("read error: ") + std::strerror(input.error());
    case Read::not_integer:
    case Read::out_of_range:
      return "line " + std::to_string(input.token_line()) + ": " + item + ": " +
             input.token_text(result == Read::out_of_range) +
             (result == Read::out_of_range ? " is out of range" : " is not an integer");
  }
  return {};
}

std::string read_list(Input& input, std::int32_t length, const char* name,
                      std::vector<std::int32_t>& list) {
  const auto wanted = static_cast<std::size_t>(length);
  list.reserve(std::min(wanted, kFirstReserve));
  for (std::int32_t index = 0; index < length; ++index) {
    // Grow with what the input delivers, never past the length.
    if (list.size() == list.capacity()) list.reserve(std::min(wanted, 2 * list.capacity()));
    std::int32_t value = 0;
    const Read result = input.next(value);
    if (result == Read::ended) {
      return "input ended after " + std::to_string(index) + " of " + entries(length) + " of the " +
             name + " list";
    }
    if (result != Read::number) {
      return problem(input, result,
                     "entry " + std::to_string(index + 1) + " of the " + name + " list");
    }
    list.push_back(value);
  }
  return {};
}

std::string count_lists(Input& input, std::string& count) {
  std::int32_t length = 0;
  const Read result = input.next(length);
  if (result == Read::ended) return "input ended before the length";
  if (result != Read::number) return problem(input, result, "the length");
  if (length < 0) {
    return "line " + std::to_string(input.token_line()) +
           ": the length: " + input.token_text(true) + " is negative";
  }
  std::vector<std::int32_t> first;
  std::vector<std::int32_t> second;
  std::string failure = read_list(input, length, "first", first);
  if (failure.empty()) failure = read_list(input, length, "second", second);
  if (failure.empty()) count = std::to_string(count_common(first, second));
  return failure;
}

}  // namespace

std::size_t count_common(std::vector<std::int32_t>& first, std::vector<std::int32_t>& second) {
  std::sort(first.begin(), first.end());
  std::sort(second.begin(), second.end());
  std::size_t common = 0;
  auto a = first.begin();
  auto b = second.begin();
  while (a != first.end() && b != second.end()) {
    if (*a < *b) {
      ++a;
    } else if (*b < *a) {
      ++b;
    } else {
      ++common;
      ++a;
      ++b;
    }
  }
  return common;
}

int run(int input_fd, int output_fd, int error_fd) {
  std::string failure;
  try {
    Input input(input_fd);
    std::string count;
    failure = count_lists(input, count);
    if (failure.empty()) {
      const int error = write_all(output_fd, count);
      if (error == 0) {
        std::int32_t closing = 0;
        input.next(closing);  // waits for the user's answer; whatever it is, the run is over
        return 0;
      }
      failure = std::string("write error: ") + std::strerror(error);
    }
  } catch (const std::bad_alloc&) {
    failure = "out of memory";
  }
  write_all(error_fd, "matchcount: " + failure + "\n");
  return 1;
}

}  // namespace matchcount
