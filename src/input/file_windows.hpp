// A regular file's windows: each cut into a part for every thread by the thread's pace, and read
// at known offsets.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "input/part_source.hpp"
#include "input/window_cuts.hpp"
#include "input/window_source.hpp"

namespace matchcount {

class FileWindows final : public WindowSource {
 public:
  // The bytes from `from` up to `end` of those read_at gives, for `parts` threads: the lists
  // start at `from`, at a token or at whitespace whatever the byte before it.
  FileWindows(ReadAt read_at, std::uint64_t from, std::uint64_t end, unsigned parts);

  // Reads may go on past the lists, as there is no one to wait for: `reach` is not needed.
  std::uint64_t open(std::uint64_t bytes, std::uint64_t reach) override;
  // A failed read is reported by the part that made it.
  [[nodiscard]] int error() const override { return 0; }
  [[nodiscard]] bool shared() const override { return true; }
  std::uint64_t aim(unsigned p, PartSource& part) override;
  void took(std::span<const Duration> done) override;
  [[nodiscard]] std::vector<std::uint64_t> shares(std::uint64_t items) const override;
  void release() override {}

 private:
  ReadAt read_at_;
  std::uint64_t from_;
  std::uint64_t end_;
  std::uint64_t at_;  // where the next window starts
  unsigned parts_;
  WindowCuts paces_;                 // where each window is cut
  std::vector<std::uint64_t> cuts_;  // where the parts of the window opened begin, and it ends
};

}  // namespace matchcount
