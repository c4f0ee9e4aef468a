// Windows of a pipe's bytes: those that have arrived, read without waiting while more are there.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "part_source.hpp"

namespace matchcount {

class StreamWindows {
 public:
  // Windows of the stream fd, after the bytes `held` that were read from it already.
  StreamWindows(int fd, std::string_view held);

  // The next window: up to `bytes` bytes, those held first, then what the stream has without
  // waiting; it waits only while it holds none. Empty once the stream has ended, or if a read
  // failed, with error() set.
  std::span<const char> next(std::size_t bytes);
  [[nodiscard]] int error() const { return error_; }

  // Where the last part of a window reads the rest of a token that runs past it. Its carry, and
  // whatever else is held, come first in the next window.
  StreamTail& tail() { return tail_; }

  // What it holds past the windows it gave.
  [[nodiscard]] std::string rest() const;
  // Frees the windows' storage once the last window is used; a later window takes it again.
  void release();

 private:
  StreamTail tail_;
  // The window is the first window_size_ bytes of window_.
  std::vector<char> window_;
  std::size_t window_size_ = 0;
  std::vector<char> held_;
  int error_ = 0;
  bool ended_ = false;
};

}  // namespace matchcount
