// A pipe for the tests that read one, closed when it goes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string_view>

namespace matchcount {

struct Pipe {
  Pipe() { EXPECT_EQ(pipe(ends.data()), 0); }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  Pipe(Pipe&&) = delete;
  Pipe& operator=(Pipe&&) = delete;
  ~Pipe() {
    close_writer();
    close(ends[0]);
  }
  void write_all(std::string_view text) const {
    EXPECT_EQ(write(ends[1], text.data(), text.size()), static_cast<long>(text.size()));
  }
  void close_writer() {
    if (ends[1] >= 0) close(ends[1]);
    ends[1] = -1;
  }
  std::array<int, 2> ends{-1, -1};
};

}  // namespace matchcount
