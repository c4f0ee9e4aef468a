// libFuzzer target over a whole run: input bytes in, and the outcome checked against an
// independent reading of the same input.
//
// Every input must give either a decimal count on stdout with status 0, or nothing on stdout,
// exactly one "matchcount: " line on stderr and status 1. When the length and both lists read
// in full, the count must be the size of their multiset intersection.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "run.hpp"

namespace {

// The count an independent, byte-at-a-time reader expects, or nothing if the input is bad.
std::optional<std::int64_t> expected_count(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  const auto space = [](std::uint8_t c) { return c == ' ' || (c >= 9 && c <= 13); };
  const auto integer = [&]() -> std::optional<std::int64_t> {
    while (at < size && space(data[at])) ++at;
    bool negative = false;
    if (at < size && (data[at] == '+' || data[at] == '-')) negative = data[at++] == '-';
    if (at == size || data[at] < '0' || data[at] > '9') return std::nullopt;
    std::int64_t magnitude = 0;
    for (; at < size && data[at] >= '0' && data[at] <= '9'; ++at) {
      magnitude = std::min<std::int64_t>(magnitude * 10 + (data[at] - '0'), std::int64_t{1} << 40);
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return value;
  };
  const auto length = integer();
  if (!length || *length < 0) return std::nullopt;
  std::map<std::int64_t, std::int64_t> unpaired;
  for (std::int64_t i = 0; i < *length; ++i) {
    const auto value = integer();
    if (!value) return std::nullopt;
    ++unpaired[*value];
  }
  std::int64_t common = 0;
  for (std::int64_t i = 0; i < *length; ++i) {
    const auto value = integer();
    if (!value) return std::nullopt;
    auto found = unpaired.find(*value);
    if (found != unpaired.end() && found->second > 0) {
      --found->second;
      ++common;
    }
  }
  return common;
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

  const auto expected = expected_count(data, size);
  if (expected) {
    if (status != 0 || out != std::to_string(*expected) || !err.empty()) std::abort();
  } else {
    const bool one_line = err.rfind("matchcount: ", 0) == 0 && err.find('\n') == err.size() - 1;
    if (status != 1 || !out.empty() || !one_line) std::abort();
  }
  return 0;
}
