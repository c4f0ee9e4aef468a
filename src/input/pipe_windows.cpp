// A pipe's windows: its bytes read ahead into a ring, each window cut at whitespace into a part
// for every thread, and each part read where it lies.
#include "input/pipe_windows.hpp"

#include <algorithm>

#include "input/window_cuts.hpp"
#include "parse/digits.hpp"
#include "tuning.hpp"

namespace matchcount {

PipeWindows::PipeWindows(int fd, std::string_view leftover, std::uint64_t offset, unsigned parts)
    : ring_(fd, leftover, offset),
      parts_(parts),
      token_rest_(
          [this](char* into, std::size_t size) { return ring_.read_token_rest(into, size); }),
      cuts_(parts + 1) {}

std::uint64_t PipeWindows::open(std::uint64_t bytes, std::uint64_t reach) {
  // Nothing is read past the last entry, but the rest of a token that runs past a window.
  window_ = ring_.next(std::min({bytes, reach, std::uint64_t{tuning::kStreamWindow}}), reach);
  const char* const end = window_.data() + window_.size();
  // The parts meet at whitespace, and the last reads on to the end of its last token. A short
  // window is all the first part's.
  std::fill(cuts_.begin(), cuts_.end(), end);
  cuts_[0] = window_.data();
  if (shared()) {
    for (unsigned p = 1; p < parts_; ++p) {
      cuts_[p] = std::find_if(std::max(cuts_[p - 1], window_.data() + window_.size() * p / parts_),
                              end, is_space);
    }
  }
  return window_.size();
}

bool PipeWindows::shared() const { return window_.size() >= tuning::kSharedWindow; }

std::uint64_t PipeWindows::aim(unsigned p, PartSource& part) {
  part.aim(cuts_[p], cuts_[p + 1], cuts_[p + 1] == cuts_[parts_] ? &token_rest_ : nullptr);
  return static_cast<std::uint64_t>(cuts_[p + 1] - cuts_[p]);
}

std::vector<std::uint64_t> PipeWindows::shares(std::uint64_t items) const {
  return WindowCuts(parts_).cut(0, items);
}

}  // namespace matchcount
