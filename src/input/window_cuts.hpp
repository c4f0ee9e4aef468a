// Where a regular file's window is cut into parts: each thread's share follows its pace.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace matchcount {

// The CPUs of a shared machine do not all run at one pace, and the pace of each changes from
// window to window: cut into equal parts, a window waits for its slowest thread while the others
// idle. Each part's share of the next window follows how fast its thread got through its part
// of the windows before, from the window's start to the part's end.
class WindowCuts {
 public:
  using Duration = std::chrono::steady_clock::duration;

  explicit WindowCuts(unsigned parts);

  // Where the parts of the `length` bytes from `at` begin, and the last ends: parts + 1 offsets,
  // in order, from at to at + length.
  [[nodiscard]] std::vector<std::uint64_t> cut(std::uint64_t at, std::uint64_t length) const;

  // How long after the window's start each part, of the cuts given, was done.
  void took(std::span<const std::uint64_t> cuts, std::span<const Duration> done);

 private:
  std::vector<double> pace_;  // bytes a second of each part, or 0 until one is measured
};

}  // namespace matchcount
