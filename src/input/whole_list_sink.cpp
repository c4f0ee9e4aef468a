// Every number of an input read in windows, counted while they span few keys, else held.
#include "input/whole_list_sink.hpp"

#include <algorithm>

#include "input/read_numbers.hpp"
#include "input/windowed_lists.hpp"

namespace matchcount {

WholeListSink::WholeListSink(ListValues& values, Team& team)
    : values_(values), team_(team), before_(team.parts()) {
  for (unsigned p = 0; p < team.parts(); ++p)
    parts_.push_back(std::make_unique<ListValues>(values.within()));
}

std::uint64_t WholeListSink::keep_to(std::uint64_t have) const { return kEveryNumber - have; }

void WholeListSink::open(std::uint64_t /*have*/, bool /*only_entries*/) {
  if (values_.counted()) return;
  for (std::size_t p = 0; p < parts_.size(); ++p) before_[p] = values_.run(p).size();
}

Read WholeListSink::read(unsigned p, Reader& reader, std::size_t& count, double /*share*/) {
  if (values_.counted()) {
    ListValues& part = *parts_[p];
    return read_batches(reader, count,
                        [&](std::span<const std::int32_t> batch) { part.add(batch); });
  }
  List& run = values_.run(p);
  const Read stop = read_into(reader, run);
  count = run.size() - before_[p];
  return stop;
}

void WholeListSink::close(std::span<const std::size_t> taken) {
  // Every number a part read is an entry, up to the part in which the input ends; after it, none.
  if (!values_.counted()) {
    for (std::size_t p = 0; p < taken.size(); ++p) {
      if (taken[p] == 0) values_.run(p).keep(before_[p]);
    }
    return;
  }
  std::vector<bool> held(taken.size(), false);  // the parts whose values the list is to hold
  for (std::size_t p = 0; p < taken.size(); ++p)
    held[p] = taken[p] != 0 && !values_.add_counts(*parts_[p]);
  if (std::ranges::find(held, true) != held.end()) {
    values_.hold(parts_.size());
    team_.run([&](unsigned p) {
      if (!held[p]) return;
      ListValues& part = *parts_[p];
      part.hold();
      values_.run(p).append(part.run(0).entries());
    });
    // The parts read into the runs from now on.
    parts_.clear();
    return;
  }
  for (const auto& part : parts_) part->clear();
}

}  // namespace matchcount
