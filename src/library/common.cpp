// The library's entry: the pairs two arrays share, on as many threads as pay.
#include <algorithm>
#include <numeric>
#include <vector>

#include "count/counting.hpp"
#include "count/grouping.hpp"
#include "matchcount/matchcount.hpp"
#include "threads/parallel.hpp"
#include "platform/threads.hpp"
#include "sizes.hpp"
#include "count/tally.hpp"

namespace matchcount {
namespace {

using Values = std::span<const std::int32_t>;

// A range that one table covers: count how often each key occurs in each list, and pair up.
std::uint64_t count_ungrouped(Values first, Values second, const KeyRange range, unsigned parts) {
  const std::size_t counters = std::size_t{range.span} + 2;
  std::vector<std::uint64_t> counts(std::size_t{2} * parts * counters);
  in_parallel(parts, [&](unsigned part) {
    std::uint64_t* const own = counts.data() + std::size_t{2} * part * counters;
    count_keys(slice(first, part, parts), range, own);
    count_keys(slice(second, part, parts), range, own + counters);
  });
  for (unsigned part = 1; part < parts; ++part) {
    const std::uint64_t* const own = counts.data() + std::size_t{2} * part * counters;
    for (std::size_t i = 0; i < 2 * counters; ++i) counts[i] += own[i];
  }
  return pairs(counts.data(), counts.data() + counters, range);
}

std::uint64_t count_grouped(Values first, Values second, const KeyRange range, unsigned parts) {
  Counting counting(first, range, parts);
  counting.reserve(second.size(), parts);
  counting.add_second(second, parts);
  const std::vector<std::size_t> cuts = counting.balance(parts);
  std::vector<std::uint64_t> found(parts);
  in_parallel(parts, [&](unsigned part) {
    found[part] = counting.tally(cuts[part], cuts[part + 1], parts);
  });
  return std::accumulate(found.begin(), found.end(), std::uint64_t{0});
}

}  // namespace

std::uint64_t common(Values first, Values second, unsigned threads) {
  if (first.empty() || second.empty()) return 0;
  const std::size_t entries = first.size() + second.size();
  const auto most = static_cast<unsigned>(
      std::min<std::size_t>(platform::available_cpus(), entries / sizes::kEntriesPerThread));
  const unsigned parts = std::clamp(threads, 1U, std::max(most, 1U));
  const KeyRange range = key_range(first, parts);
  if (range.group_bits() == 0) return count_ungrouped(first, second, range, parts);
  return count_grouped(first, second, range, parts);
}

std::uint64_t common(Values first, Values second) {
  return common(first, second, platform::available_cpus());
}

}  // namespace matchcount
