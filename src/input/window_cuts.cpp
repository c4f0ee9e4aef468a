// Where a regular file's window is cut into parts: each thread's share follows its pace.
#include "input/window_cuts.hpp"

#include <algorithm>
#include <numeric>

#include "tuning.hpp"

namespace matchcount {
WindowCuts::WindowCuts(unsigned parts) : pace_(std::max(parts, 1U), 0.0) {}

std::vector<std::uint64_t> WindowCuts::cut(std::uint64_t at, std::uint64_t length) const {
  const auto parts = pace_.size();
  const bool measured =
      std::all_of(pace_.begin(), pace_.end(), [](double pace) { return pace > 0; });
  const double total = std::accumulate(pace_.begin(), pace_.end(), 0.0);
  const double equal = 1.0 / static_cast<double>(parts);
  std::vector<double> shares(parts, equal);
  if (measured) {
    for (std::size_t p = 0; p < parts; ++p) {
      shares[p] = std::clamp(pace_[p] / total, equal * (1 - tuning::kMostUneven),
                             equal * (1 + tuning::kMostUneven));
    }
  }
  const double sum = std::accumulate(shares.begin(), shares.end(), 0.0);
  std::vector<std::uint64_t> cuts(parts + 1, at + length);
  cuts[0] = at;
  double before = 0;
  for (std::size_t p = 1; p < parts; ++p) {
    before += shares[p - 1];
    const auto offset = static_cast<std::uint64_t>(static_cast<double>(length) * (before / sum));
    cuts[p] = std::clamp(at + offset, cuts[p - 1], at + length);
  }
  return cuts;
}

void WindowCuts::took(std::span<const std::uint64_t> cuts, std::span<const Duration> done) {
  for (std::size_t p = 0; p < pace_.size(); ++p) {
    const std::uint64_t bytes = cuts[p + 1] - cuts[p];
    const double seconds = std::chrono::duration<double>(done[p]).count();
    if (bytes < tuning::kTimedPart || seconds <= 0) continue;
    const double pace = static_cast<double>(bytes) / seconds;
    // Half the last window's pace and half the earlier ones', so that one slow window moves a
    // share only part of the way.
    pace_[p] = pace_[p] > 0 ? (pace_[p] + pace) / 2 : pace;
  }
}

}  // namespace matchcount
