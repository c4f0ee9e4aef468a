// What the reader's tests share: a source that delivers bytes in chunks, and what reading to the
// first token that is not a number gives, through each scan the CPU can run.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "parse/reader.hpp"
#include "parse/scans.hpp"
#include "platform/cpu.hpp"

namespace matchcount {

// Delivers its chunks one read at a time, then the end; a chunk of "\x01fail" fails with EIO.
struct Chunks {
  std::vector<std::string> chunks;
  std::size_t next = 0;
  std::size_t offset = 0;
  int reads = 0;

  long operator()(char* into, std::size_t size) {
    ++reads;
    while (next < chunks.size() && chunks[next].empty()) ++next;  // 0 would mean the end
    if (next == chunks.size()) return 0;
    if (chunks[next] ==
        "\x01"
        "fail") {
      return -EIO;
    }
    const std::size_t n = std::min(size, chunks[next].size() - offset);
    std::memcpy(into, chunks[next].data() + offset, n);
    offset += n;
    if (offset == chunks[next].size()) {
      ++next;
      offset = 0;
    }
    return static_cast<long>(n);
  }
};

// What reading to the first token that is not a number gives.
struct Outcome {
  std::vector<std::int32_t> values;
  Read stop = Read::ended;
  std::string token;  // the bad token, as a message would quote it before cutting
  std::uint64_t line = 0;

  bool operator==(const Outcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  out << "{";
  for (const std::int32_t value : outcome.values) out << value << " ";
  return out << "stop " << static_cast<int>(outcome.stop) << " \"" << outcome.token << "\" line "
             << outcome.line << "}";
}

// Reads with next_many where it can, room numbers at a time, as the program does, or with next()
// alone.
inline Outcome read_all(Reader& reader, bool many, std::size_t room) {
  Outcome outcome;
  std::vector<std::int32_t> some(room);
  for (;;) {
    if (many) {
      outcome.values.insert(
          outcome.values.end(), some.begin(),
          some.begin() + static_cast<std::ptrdiff_t>(reader.next_many(some.data(), some.size())));
    }
    std::int32_t value = 0;
    const Read result = reader.next(value);
    if (result == Read::number) {
      outcome.values.push_back(value);
      continue;
    }
    outcome.stop = result;
    if (result == Read::not_integer || result == Read::out_of_range) {
      outcome.token = reader.token(result == Read::out_of_range).substr(0, kShown);
      outcome.line = reader.token_line();
    }
    return outcome;
  }
}

// Every scan of the registry that this CPU can run, the portable loop among them.
inline std::vector<Scan> scans() {
  std::vector<Scan> all;
  for (const ScanKernel& kernel : scan_kernels()) {
    if (platform::cpu_has(kernel.needs)) all.push_back(kernel.scan);
  }
  return all;
}

}  // namespace matchcount
