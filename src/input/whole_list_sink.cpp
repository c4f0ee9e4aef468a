// Every number of an input read in windows, held in order in one list.
#include "input/whole_list_sink.hpp"

#include <algorithm>

#include "input/read_numbers.hpp"
#include "input/windowed_lists.hpp"
#include "tuning.hpp"

namespace matchcount {
namespace {

// Room for more numbers than any part holds.
constexpr std::size_t kUnbounded = SIZE_MAX / sizeof(std::int32_t);

}  // namespace

WholeListSink::WholeListSink(List& list, Team& team) : list_(list), team_(team) {
  for (unsigned p = 0; p < team.parts(); ++p)
    parts_.push_back(std::make_unique<List>(kUnbounded, tuning::kFirstHeld));
}

std::uint64_t WholeListSink::keep_to(std::uint64_t have) const { return kEveryNumber - have; }

void WholeListSink::open(std::uint64_t /*have*/, bool /*only_entries*/) {}

Read WholeListSink::read(unsigned p, Reader& reader, std::size_t& count, double /*share*/) {
  List& part = *parts_[p];
  part.keep(0);
  const Read stop = read_into(reader, part);
  count = part.size();
  return stop;
}

void WholeListSink::close(std::span<const std::size_t> taken) {
  std::vector<std::size_t> starts(taken.size() + 1, list_.size());
  for (std::size_t p = 0; p < taken.size(); ++p) starts[p + 1] = starts[p] + taken[p];
  list_.reserve(starts.back());
  team_.run(
      [&](unsigned p) { std::copy_n(parts_[p]->data(), taken[p], list_.data() + starts[p]); });
  list_.added(starts.back() - list_.size());
}

}  // namespace matchcount
