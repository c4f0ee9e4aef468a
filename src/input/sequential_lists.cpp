// Both lists read on one thread, token by token, while a second groups what has been read.
#include "input/sequential_lists.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "count/counting.hpp"
#include "count/grouping.hpp"
#include "count/list.hpp"
#include "threads/team.hpp"
#include "tuning.hpp"

namespace matchcount {
namespace {

// Reads the entries of list, the first of which is entry number `first_entry` through both
// lists, until it holds its length.
Status read_list(Reader& reader, List& list, std::uint64_t first_entry) {
  while (list.size() < list.length()) {
    const std::size_t room = std::min(list.room(), list.length() - list.size());
    list.added(reader.next_many(list.end(), room));
    if (list.size() == list.length()) break;
    // Whatever stopped next_many, one token at a time.
    std::int32_t value = 0;
    const Read result = reader.next(value);
    if (result != Read::number) {
      Failure failure = reader.failure(result);
      failure.entry = first_entry + list.size();
      return failure;
    }
    list.push_back(value);
  }
  return {};
}

}  // namespace

Status count_sequentially(Reader& reader, std::size_t size, std::uint64_t& common) {
  // The team's thread groups each list as soon as it has been read, the second in two parts so
  // that most of it is grouped while the rest is read; then it and this thread share the tally.
  const std::size_t front = size - size / 4;
  List first(size);
  std::array<List, 2> second{List(front), List(size - front)};
  const std::array<std::uint64_t, 2> first_entry{size, std::uint64_t{size} + front};
  std::unique_ptr<Counting> counting;
  Team team(size >= tuning::kParallelList ? 2 : 1);
  Status status = read_list(reader, first, 0);
  if (!status.ok() || size == 0) return status;
  team.post([&] {
    Team alone(1);
    counting = std::make_unique<Counting>(first.entries(), key_range(first.entries()), size, alone);
    // The first list's own storage is free once it has been grouped.
    counting->give(first.data(), size * sizeof(std::int32_t));
  });
  for (std::size_t part = 0; part < second.size(); ++part) {
    status = read_list(reader, second[part], first_entry[part]);
    if (!status.ok()) return status;
    team.post([&, part] {
      Team alone(1);
      counting->add_second(second[part].entries(), alone);
    });
  }
  team.wait();
  common = counting->tally(team);
  return {};
}

}  // namespace matchcount
