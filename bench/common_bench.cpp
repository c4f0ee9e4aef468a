// The library's common() on one thread and on all, against sorting both arrays (std::sort, and
// where they are installed Highway's vqsort and Boost's spreadsort) with std::set_intersection,
// and against a std::unordered_map tally, on values uniform in ±10^7, and on the same with the
// smallest and largest values at their ends; and the floor of the grouping that common() does.
//
//   build/bench/matchcount-common-bench [--benchmark_filter=...]
//   build/bench/matchcount-common-bench --first-call THREADS
//
// The second form times the first calls of a fresh process, whose memory is all new, apart
// from the later ones: common() on THREADS threads (0 for every CPU), then on one thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <matchcount/matchcount.hpp>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#if MATCHCOUNT_BENCH_VQSORT
#include <hwy/contrib/sort/vqsort.h>
#endif
#if MATCHCOUNT_BENCH_SPREADSORT
#include <boost/sort/spreadsort/spreadsort.hpp>
#endif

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

// The same lists, each with the smallest and the largest value at its ends, as sentinels.
void common_one_thread_with_ends(benchmark::State& state) {
  Values first = lists(static_cast<std::size_t>(state.range(0)), 0);
  Values second = lists(static_cast<std::size_t>(state.range(0)), 1);
  for (Values* values : {&first, &second}) {
    values->front() = INT32_MIN;
    values->back() = INT32_MAX;
  }
  for (auto _ : state) benchmark::DoNotOptimize(matchcount::common(first, second, 1));
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

void common_all_threads(benchmark::State& state) {
  const Values& first = lists(static_cast<std::size_t>(state.range(0)), 0);
  const Values& second = lists(static_cast<std::size_t>(state.range(0)), 1);
  for (auto _ : state) benchmark::DoNotOptimize(matchcount::common(first, second));
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

// Copies of both arrays sorted by sort, and intersected.
template <class Sort>
void sorted_and_intersected(benchmark::State& state, Sort sort) {
  const Values& first_list = lists(static_cast<std::size_t>(state.range(0)), 0);
  const Values& second_list = lists(static_cast<std::size_t>(state.range(0)), 1);
  for (auto _ : state) {
    Values first = first_list;
    Values second = second_list;
    sort(first);
    sort(second);
    Values both;
    std::set_intersection(first.begin(), first.end(), second.begin(), second.end(),
                          std::back_inserter(both));
    benchmark::DoNotOptimize(both.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

void sort_and_set_intersection(benchmark::State& state) {
  sorted_and_intersected(state, [](Values& values) { std::sort(values.begin(), values.end()); });
}

#if MATCHCOUNT_BENCH_VQSORT
void vqsort_and_set_intersection(benchmark::State& state) {
  const hwy::Sorter sorter;
  sorted_and_intersected(
      state, [&](Values& values) { sorter(values.data(), values.size(), hwy::SortAscending()); });
}
#endif

#if MATCHCOUNT_BENCH_SPREADSORT
void spreadsort_and_set_intersection(benchmark::State& state) {
  sorted_and_intersected(state, [](Values& values) {
    boost::sort::spreadsort::integer_sort(values.begin(), values.end());
  });
}
#endif

// The floor of grouping both lists as common() groups them, for the bar it can reach: each
// value's 16-bit key stored in its group's cache line and the group's place moved on, wrapping
// within the line, with 2^15 keys a group. Nothing else common() does is here: no key range
// worked out, no outside values dropped, no full line written out, no tally.
void grouping_floor(benchmark::State& state) {
  constexpr int kKeyBits = 15;
  constexpr std::size_t kLineEntries = 32;
  const Values& first = lists(static_cast<std::size_t>(state.range(0)), 0);
  const Values& second = lists(static_cast<std::size_t>(state.range(0)), 1);
  const std::size_t groups = (std::size_t{2} * kRange >> kKeyBits) + 1;
  struct alignas(64) Line {
    std::array<std::uint16_t, kLineEntries> entries;
  };
  std::vector<Line> lines(groups);
  std::vector<std::uint16_t*> next(groups);
  std::transform(lines.begin(), lines.end(), next.begin(),
                 [](Line& line) { return line.entries.data(); });
  for (auto _ : state) {
    for (const Values* list : {&first, &second}) {
      for (const std::int32_t value : *list) {
        const auto key = static_cast<std::uint32_t>(value + kRange);
        std::uint16_t*& place = next[key >> kKeyBits];
        *place = static_cast<std::uint16_t>(key);
        ++place;
        if (reinterpret_cast<std::uintptr_t>(place) % sizeof(Line) == 0) place -= kLineEntries;
      }
    }
    benchmark::DoNotOptimize(lines.data());
    benchmark::ClobberMemory();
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

// The first call of common() on `threads` threads in this process, and the later ones, then
// the same on one thread, at n = 10^7, in milliseconds.
int first_calls(unsigned threads) {
  const Values& first = lists(10'000'000, 0);
  const Values& second = lists(10'000'000, 1);
  const std::vector<unsigned> counts = threads == 1 ? std::vector{1U} : std::vector{threads, 1U};
  for (const unsigned calls_on : counts) {
    std::vector<double> took;
    for (int call = 0; call < 6; ++call) {
      const auto start = std::chrono::steady_clock::now();
      const std::uint64_t common = calls_on == 0 ? matchcount::common(first, second)
                                                 : matchcount::common(first, second, calls_on);
      took.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
      benchmark::DoNotOptimize(common);
    }
    std::sort(took.begin() + 1, took.end());
    const std::string on = calls_on == 0   ? "every CPU"
                           : calls_on == 1 ? "one thread"
                                           : std::to_string(calls_on) + " threads";
    std::printf("common() on %s: first call %.1f ms, the later five %.1f to %.1f ms\n", on.c_str(),
                took[0], took[1], took.back());
  }
  return 0;
}

}  // namespace

BENCHMARK(common_one_thread)->Apply(sizes);
BENCHMARK(common_one_thread_with_ends)->Apply(sizes);
BENCHMARK(common_all_threads)->Apply(sizes)->UseRealTime();
BENCHMARK(sort_and_set_intersection)->Apply(sizes);
#if MATCHCOUNT_BENCH_VQSORT
BENCHMARK(vqsort_and_set_intersection)->Apply(sizes);
#endif
#if MATCHCOUNT_BENCH_SPREADSORT
BENCHMARK(spreadsort_and_set_intersection)->Apply(sizes);
#endif
BENCHMARK(unordered_map_tally)->Apply(sizes);
BENCHMARK(grouping_floor)->Apply(sizes);

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--first-call") {
    return first_calls(static_cast<unsigned>(std::stoul(argv[2])));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
