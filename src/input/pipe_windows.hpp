// A pipe's windows: its bytes read ahead into a ring, each window cut at whitespace into a part
// for every thread, and each part read where it lies.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input/part_source.hpp"
#include "input/pipe_ring.hpp"
#include "input/window_source.hpp"

namespace matchcount {

class PipeWindows final : public WindowSource {
 public:
  // The windows of the pipe or socket fd, after the bytes `leftover` that were read from it
  // already and not used, which lie from `offset` of the stream on, for `parts` threads.
  PipeWindows(int fd, std::string_view leftover, std::uint64_t offset, unsigned parts);

  std::uint64_t open(std::uint64_t bytes, std::uint64_t reach) override;
  [[nodiscard]] int error() const override { return ring_.error(); }
  [[nodiscard]] bool shared() const override;
  std::uint64_t aim(unsigned p, PartSource& part) override;
  // Parts are cut evenly: a window's bytes are all there already.
  void took(std::span<const Duration> /*done*/) override {}
  [[nodiscard]] std::vector<std::uint64_t> shares(std::uint64_t items) const override;
  void release() override { ring_.release(); }

  // What was read past the last window, for whatever reads the pipe next.
  [[nodiscard]] std::string leftover() { return ring_.leftover(); }

 private:
  PipeRing ring_;
  unsigned parts_;
  TokenRest token_rest_;
  std::span<const char> window_;   // the window opened
  std::vector<const char*> cuts_;  // where its parts begin, and it ends
};

}  // namespace matchcount
