// libFuzzer target over a whole run: input bytes in, and the outcome checked against an
// independent reading of the same input.
//
// Every input must give either the size of the lists' multiset intersection on stdout with
// status 0, or nothing on stdout, status 1 and the one line on stderr that names the line, the
// item and the token where the independent reading stops.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tool/run.hpp"

namespace {

// How a run on the input must end: the count, or the one error line.
struct Outcome {
  std::string out;
  std::string err;
  int status = 0;
};

bool is_space(std::uint8_t c) { return c == ' ' || (c >= 9 && c <= 13); }
bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

std::string quote(const std::uint8_t* token, std::size_t size) {
  std::string quoted = "\"";
  for (std::size_t i = 0; i < size && i < 40; ++i) {
    const std::uint8_t c = token[i];
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      quoted += static_cast<char>(c);
    } else {
      static const char hex[] = "0123456789abcdef";
      quoted += "\\x";
      quoted += hex[c >> 4];
      quoted += hex[c & 15];
    }
  }
  return quoted + (size > 40 ? "...\"" : "\"");
}

// Reads the input byte by byte, independently of the program: each value in turn, or why not.
class Tokens {
 public:
  Tokens(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // The next value into value; false with the error line's text at the end of the input (empty)
  // or at a bad token.
  bool next(const std::string& item, std::int64_t& value, std::string& failure) {
    while (at_ < size_ && is_space(data_[at_])) ++at_;
    failure.clear();
    if (at_ == size_) return false;
    start_ = at_;
    const bool negative = data_[at_] == '-';
    if (negative || data_[at_] == '+') ++at_;
    const std::size_t digits = at_;
    std::int64_t magnitude = 0;
    for (; at_ < size_ && is_digit(data_[at_]); ++at_) {
      magnitude =
          std::min<std::int64_t>(magnitude * 10 + (data_[at_] - '0'), std::int64_t{1} << 40);
    }
    const std::string where = "line " + std::to_string(line()) + ": " + item + ": ";
    if (at_ == digits) {
      std::size_t end = start_;
      while (end < size_ && !is_space(data_[end])) ++end;
      failure = where + quote(data_ + start_, end - start_) + " is not an integer";
      return false;
    }
    value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) {
      failure = where + token() + " is out of range";
      return false;
    }
    return true;
  }

  // The last token's line, and the token quoted.
  [[nodiscard]] std::size_t line() const {
    return 1 + static_cast<std::size_t>(std::count(data_, data_ + start_, '\n'));
  }
  [[nodiscard]] std::string token() const { return quote(data_ + start_, at_ - start_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  std::size_t start_ = 0;
};

Outcome expected_outcome(const std::uint8_t* data, std::size_t size) {
  Tokens tokens(data, size);
  std::string failure;
  const auto failed = [](const std::string& why) {
    return Outcome{"", "matchcount: " + why + "\n", 1};
  };
  std::int64_t length = 0;
  if (!tokens.next("the length", length, failure)) {
    return failed(failure.empty() ? "input ended before the length" : failure);
  }
  if (length < 0) {
    return failed("line " + std::to_string(tokens.line()) + ": the length: " + tokens.token() +
                  " is negative");
  }
  std::map<std::int64_t, std::int64_t> unpaired;
  std::int64_t common = 0;
  for (const std::string list : {"first", "second"}) {
    for (std::int64_t i = 0; i < length; ++i) {
      std::int64_t value = 0;
      if (tokens.next("entry " + std::to_string(i + 1) + " of the " + list + " list", value,
                      failure)) {
        if (list == "first") {
          ++unpaired[value];
        } else if (unpaired[value] > 0) {
          --unpaired[value];
          ++common;
        }
        continue;
      }
      if (!failure.empty()) return failed(failure);
      return failed("input ended after " + std::to_string(i) + " of " + std::to_string(length) +
                    (length == 1 ? " entry" : " entries") + " of the " + list + " list");
    }
  }
  return {std::to_string(common), "", 0};
}

int memory_file(const char* name) {
  const int fd = memfd_create(name, 0);
  if (fd < 0) std::abort();
  return fd;
}

std::string contents(int fd) {
  std::string text;
  char chunk[4096];
  lseek(fd, 0, SEEK_SET);
  for (long got; (got = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, got);
  close(fd);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int input = memory_file("input");
  if (size != 0 && write(input, data, size) != static_cast<long>(size)) std::abort();
  lseek(input, 0, SEEK_SET);
  const int output = memory_file("output");
  const int error = memory_file("error");
  const int status = matchcount::run(input, output, error);
  close(input);
  const std::string out = contents(output);
  const std::string err = contents(error);

  const Outcome expected = expected_outcome(data, size);
  if (out != expected.out || err != expected.err || status != expected.status) std::abort();
  return 0;
}
