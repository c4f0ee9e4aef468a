// The library's common() on one thread and on all, against std::sort with
// std::set_intersection and against a std::unordered_map tally, on values uniform in ±10^7.
//
//   build/bench/matchcount-common-bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <matchcount/matchcount.hpp>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using Values = std::vector<std::int32_t>;

constexpr std::int32_t kRange = 10'000'000;

const Values& lists(std::size_t n, int which) {
  static std::vector<std::pair<std::size_t, std::array<Values, 2>>> made;
  for (const auto& [size, both] : made) {
    if (size == n) return both[static_cast<std::size_t>(which)];
  }
  std::mt19937_64 random(n);
  std::uniform_int_distribution<std::int32_t> value(-kRange, kRange);
  std::array<Values, 2> both{Values(n), Values(n)};
  for (Values& values : both)
    std::generate(values.begin(), values.end(), [&] { return value(random); });
  made.emplace_back(n, std::move(both));
  return made.back().second[static_cast<std::size_t>(which)];
}

void common_one_thread(benchmark::State& state) {
  const Values& first = lists(static_cast<std::size_t>(state.range(0)), 0);
  const Values& second = lists(static_cast<std::size_t>(state.range(0)), 1);
  for (auto _ : state) benchmark::DoNotOptimize(matchcount::common(first, second, 1));
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

void common_all_threads(benchmark::State& state) {
  const Values& first = lists(static_cast<std::size_t>(state.range(0)), 0);
  const Values& second = lists(static_cast<std::size_t>(state.range(0)), 1);
  for (auto _ : state) benchmark::DoNotOptimize(matchcount::common(first, second));
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

void sort_and_set_intersection(benchmark::State& state) {
  const Values& first_list = lists(static_cast<std::size_t>(state.range(0)), 0);
  const Values& second_list = lists(static_cast<std::size_t>(state.range(0)), 1);
  for (auto _ : state) {
    Values first = first_list;
    Values second = second_list;
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    Values both;
    std::set_intersection(first.begin(), first.end(), second.begin(), second.end(),
                          std::back_inserter(both));
    benchmark::DoNotOptimize(both.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

void unordered_map_tally(benchmark::State& state) {
  const Values& first = lists(static_cast<std::size_t>(state.range(0)), 0);
  const Values& second = lists(static_cast<std::size_t>(state.range(0)), 1);
  for (auto _ : state) {
    std::unordered_map<std::int32_t, std::uint32_t> unpaired;
    for (const std::int32_t value : first) ++unpaired[value];
    std::uint64_t common = 0;
    for (const std::int32_t value : second) {
      const auto found = unpaired.find(value);
      if (found != unpaired.end() && found->second != 0) {
        --found->second;
        ++common;
      }
    }
    benchmark::DoNotOptimize(common);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

void sizes(benchmark::internal::Benchmark* bench) {
  bench->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(common_one_thread)->Apply(sizes);
BENCHMARK(common_all_threads)->Apply(sizes)->UseRealTime();
BENCHMARK(sort_and_set_intersection)->Apply(sizes);
BENCHMARK(unordered_map_tally)->Apply(sizes);

BENCHMARK_MAIN();
