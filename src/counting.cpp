// The counting engine: the first list grouped on its range, then the second, then the tally.
#include "counting.hpp"

#include "tally.hpp"

namespace matchcount {

Counting::Counting(std::span<const std::int32_t> first, KeyRange range, unsigned parts)
    : range_(range), pool_(Pool::chunk_for(first.size() * entry_bytes(), range.groups() * parts)) {
  reserve(first.size(), parts);
  if (range_.narrow()) {
    lists_ = Lists<std::uint16_t>{group<std::uint16_t>(first, range_, pool_, parts), {}};
  } else {
    lists_ = Lists<std::int32_t>{group<std::int32_t>(first, range_, pool_, parts), {}};
  }
}

std::size_t Counting::entry_bytes() const { return range_.narrow() ? 2 : 4; }

void Counting::give(void* storage, std::size_t bytes) { pool_.add(storage, bytes); }

void Counting::reserve(std::size_t values, unsigned parts) {
  // Every stream may leave its last chunk part-filled, and every thread a run of chunks unused.
  pool_.reserve(values * entry_bytes() + (range_.groups() + Pool::kRun) * parts * pool_.chunk());
}

void Counting::add_second(std::span<const std::int32_t> values, unsigned parts) {
  std::visit(
      [&](auto& lists) {
        using Entry = typename std::decay_t<decltype(lists.first)>::Entry;
        lists.second.push_back(group<Entry>(values, range_, pool_, parts));
      },
      lists_);
}

std::vector<std::size_t> Counting::balance(unsigned parts) const {
  return std::visit([&](const auto& lists) { return matchcount::balance(lists.first, parts); },
                    lists_);
}

std::uint64_t Counting::tally(std::size_t begin, std::size_t end) const {
  return std::visit(
      [&](const auto& lists) {
        return matchcount::tally(lists.first, std::span(lists.second), range_, begin, end);
      },
      lists_);
}

}  // namespace matchcount
