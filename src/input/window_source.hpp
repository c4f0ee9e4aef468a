// The seam between the windows and where their bytes come from: a regular file read in parts at
// known offsets, or a pipe's bytes in memory.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "input/part_source.hpp"

namespace matchcount {

// Hands out the input window by window, each cut into a part for every thread.
class WindowSource {
 public:
  using Duration = std::chrono::steady_clock::duration;

  WindowSource() = default;
  WindowSource(const WindowSource&) = delete;
  WindowSource& operator=(const WindowSource&) = delete;
  WindowSource(WindowSource&&) = delete;
  WindowSource& operator=(WindowSource&&) = delete;
  virtual ~WindowSource() = default;

  // Opens the next window, once the last is read: about `bytes` bytes, and never more than
  // `reach` where the input is a pipe, whose reading must not wait for bytes past the lists, but
  // for the rest of a token. Returns its length: 0 at the end of the input, or where a read
  // failed, with error() set.
  virtual std::uint64_t open(std::uint64_t bytes, std::uint64_t reach) = 0;
  [[nodiscard]] virtual int error() const = 0;

  // Whether the window opened is long enough for its parts to be read on the team's threads,
  // rather than each in turn on the caller's.
  [[nodiscard]] virtual bool shared() const = 0;

  // Aims part p of the window opened at its bytes, which it reads from its first whole token to
  // the end of its last; returns how many bytes the part holds.
  virtual std::uint64_t aim(unsigned p, PartSource& part) = 0;

  // How long after the window's start each part was done.
  virtual void took(std::span<const Duration> done) = 0;

  // Where to cut `items` things into a share for each thread, by how fast each has read its
  // parts: parts + 1 offsets from 0 to items.
  [[nodiscard]] virtual std::vector<std::uint64_t> shares(std::uint64_t items) const = 0;

  // Frees what the windows hold, once the last is read.
  virtual void release() = 0;
};

}  // namespace matchcount
