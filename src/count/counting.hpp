// The counting engine: the first list counted or grouped on its range, then the second, then the
// tally.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "count/counts.hpp"
#include "count/grouping.hpp"
#include "count/list.hpp"
#include "count/outside.hpp"

namespace matchcount {

// The groups of one kind of entry: each list's in parts, grouped apart, and a scatter for each
// thread that adds to the list that is coming. The tally takes the parts as they are, so they
// need no merged copy.
template <class Entry>
struct GroupedLists {
  using Kind = Entry;
  std::vector<Groups<Entry>> first;
  std::vector<Groups<Entry>> second;
  std::vector<Scatter<Entry>> coming;
  // The groups of each part of coming that is whole.
  std::vector<Groups<Entry>> finished;
  // The room each part of the first list left in its groups' last chunks, where the same part of
  // the second list starts its groups.
  std::vector<std::vector<std::span<Entry>>> room;
  bool first_done = false;
  // Each thread's buffers, for the first list's scatter and then the second's.
  std::optional<Buffers<Entry>> buffers;

  // The buffers of `parts` threads: made for the first list, and kept for the next unless it
  // comes on more threads.
  Buffers<Entry>& buffers_for(KeyRange range, unsigned parts) {
    if (!buffers || buffers->parts() < parts) buffers.emplace(range, parts);
    return *buffers;
  }
};

// Lists whose first list spans few keys: that list counted in one table, and the second in a
// table for each thread, within the first list's keys, added up when they are tallied.
struct CountedLists {
  Counts first;
  std::vector<Counts> second;
};

// Both the library and the program count through this.
class Counting {
 public:
  // Counts or groups the first list on the team, on the key range given: counted in a table
  // where that spans few keys and neither list, of at most `second_size` entries, is so long that
  // a counter could overflow; grouped otherwise. The range may be a guess at the list's own,
  // whose values outside are counted apart with the second list's that could pair with them.
  Counting(std::span<const std::int32_t> first, KeyRange range, std::size_t second_size,
           Team& team);
  // Groups a first list of `size` entries whose key range is given, which come in a part for
  // each of the team's threads, of any length, each grouped on its thread with add(), and whose
  // storage is given to the groups as they are grouped.
  Counting(KeyRange range, std::size_t size, Team& team);

  // Storage that is free to hold groups of the second list, such as the first list's own once it
  // is grouped; it must outlive this.
  void give(void* storage, std::size_t bytes);
  // Makes room for grouping this many more values at once.
  void reserve(std::size_t values, unsigned parts);
  // Makes room for this many more values, where the room that every stream may leave part-filled
  // is made already.
  void grow(std::size_t values);

  // Counts or groups the next part of the second list, on the team.
  void add_second(std::span<const std::int32_t> values, Team& team);

  // Groups values as they come on `parts` threads, each part into streams of its own: at most
  // one call at a time for each part, mostly on the same thread, and none while finish() runs.
  // Until start_second(), they are the first list's; after it, the second's. Returns how many
  // lay outside the range, and were dropped.
  std::size_t add(unsigned part, std::span<const std::int32_t> values);
  // Part `part` of the list being added to takes about this many values, all told, where that
  // is known better than as an equal share of the list's.
  void expect(unsigned part, std::size_t values);
  // The first list's values outside the range, which was a guess at it, given apart rather than
  // added: they are counted apart, with the second list's that pair with them. Before
  // start_second(). More than tuning::kMostOutside are not, and the tally is then wrong: the
  // list is to be counted again on its own range.
  void add_outside(std::vector<std::int32_t> values);
  // How many of the first list's values lay outside the range.
  [[nodiscard]] std::size_t outside_values() const { return outside_values_; }
  // The first list is whole: the second list's values come next, on the team's threads.
  void start_second(std::size_t size, Team& team);
  // Part `part` of the list being added to is whole: its groups are made ready on the part's
  // thread, as the parts run at once. Every part is finished so, once, before finish().
  void finish_part(unsigned part);
  // The list being added to is whole, and each of its parts finished.
  void finish();

  // Appends the values of part `part`'s groups of the first list, which is grouped and whole, to
  // `into`, in no particular order.
  void append_first(unsigned part, List& into) const;

  // The pairs the lists share, tallied on the team, each thread its run of groups.
  [[nodiscard]] std::uint64_t tally(Team& team) const;

 private:
  // Bytes an entry takes in the groups.
  [[nodiscard]] std::size_t entry_bytes() const;
  // Starts a list of `size` entries on the team's threads, reserving room for all its groups or
  // only for what every thread's streams leave part-filled.
  void start(std::size_t size, Team& team, bool reserve_all);

  KeyRange range_;
  Pool pool_;
  std::optional<CountedLists> counted_;  // the lists, where they are counted; grouped otherwise
  std::variant<GroupedLists<std::uint16_t>, GroupedLists<std::int32_t>> lists_;
  // Where the range is a guess, the first list's values outside it, and how often the second
  // list holds each.
  std::size_t outside_values_ = 0;
  OutsideValues outside_;
  Outside second_outside_;
};

}  // namespace matchcount
