// The counting engine: the first list counted or grouped on its range, then the second, then the
// tally.
#include "count/counting.hpp"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <optional>
#include <variant>

#include "count/tally.hpp"
#include "tuning.hpp"

namespace matchcount {
namespace {

// Lists grouped as 16-bit keys where the range is narrow, and as values otherwise.
std::variant<GroupedLists<std::uint16_t>, GroupedLists<std::int32_t>> grouped_lists(
    KeyRange range) {
  // The alternative picked here stays for the object's life: every later std::visit follows it,
  // and entry_bytes() makes the same choice when it sizes the pool.
  if (range.narrow()) return GroupedLists<std::uint16_t>{};
  return GroupedLists<std::int32_t>{};
}

}  // namespace

// Chooses once between a table of counts and grouped lists; add_second() and tally() follow
// counted_. range_ has to be initialized before pool_, because entry_bytes() reads it.
Counting::Counting(std::span<const std::int32_t> first, KeyRange range, std::size_t second_size,
                   Team& team)
    : range_(range),
      pool_(Pool::chunk_for(first.size() * entry_bytes(), range.groups() * team.parts())),
      lists_(grouped_lists(range)) {
  // The second list's size is tested before any of it is seen, since its counts go into tables of
  // the same kind.
  if (Counts::covers(range) && Counts::holds(first.size()) && Counts::holds(second_size)) {
    std::vector<Counts> parts(team.parts(), Counts(range));
    // Each part counts into a table of its own, so the threads share no counter; the tables are
    // added up afterwards.
    team.run([&](unsigned part) { parts[part].add_within(share_of(first, part, team.parts())); });
    counted_.emplace(CountedLists{Counts(range), std::vector<Counts>(team.parts(), Counts(range))});
    for (const Counts& part : parts) counted_->first.add(part);
    // A guess at the range may leave values outside the table.
    if (counted_->first.total() != first.size()) add_outside(values_outside(first, range));
    return;
  }
  reserve(first.size(), team.parts());
  Outside outside;
  std::visit(
      [&](auto& lists) {
        lists.first =
            group(first, range_, pool_, team, lists.buffers_for(range_, team.parts()), &outside);
        // From here on, start() and finish() take whatever comes as the second list.
        lists.first_done = true;
      },
      lists_);
  add_outside(std::move(outside.kept));
}

Counting::Counting(KeyRange range, std::size_t size, Team& team)
    : range_(range),
      pool_(Pool::chunk_for(size * entry_bytes(), range.groups() * team.parts())),
      lists_(grouped_lists(range)) {
  // The first list's own storage, handed over as it is grouped, holds most of its groups.
  start(size, team, false);
}

std::size_t Counting::entry_bytes() const { return range_.narrow() ? 2 : 4; }

void Counting::give(void* storage, std::size_t bytes) {
  if (!counted_) pool_.add(storage, bytes);
}

// Example: 10 groups and 4 parts add (10 + kRun) * 4 spare chunks to the bytes of the entries
// themselves.
void Counting::reserve(std::size_t values, unsigned parts) {
  if (counted_) return;
  // Every stream may leave its last chunk part-filled, and every thread a run of chunks unused.
  pool_.reserve(values * entry_bytes() + (range_.groups() + tuning::kRun) * parts * pool_.chunk());
}

void Counting::grow(std::size_t values) {
  if (!counted_) pool_.reserve(values * entry_bytes());
}

// May be called for one piece of the second list after another: the tables add up, and newly
// grouped parts are appended to those already there.
void Counting::add_second(std::span<const std::int32_t> values, Team& team) {
  if (counted_) {
    std::vector<Counts>& seconds = counted_->second;
    // Left empty when the first list has no outside values held, as an outside value of the second
    // could then pair with nothing.
    std::vector<Outside> outside(outside_.empty() ? 0 : team.parts(), Outside{&outside_, {}, {}});
    team.run([&](unsigned part) {
      const std::span<const std::int32_t> share = share_of(values, part, team.parts());
      seconds[part].add_within(share);
      if (!outside.empty()) count_outside(share, range_, outside[part]);
    });
    for (const Outside& part : outside) add_to(second_outside_, part);
    return;
  }
  std::visit(
      [&](auto& lists) {
        std::ranges::move(
            group(values, range_, pool_, team, lists.buffers_for(range_, team.parts()),
                  outside_.empty() ? nullptr : &second_outside_),
            std::back_inserter(lists.second));
      },
      lists_);
}

// The number is stored before the early return, so outside_values_ is set even when there are too
// many values to hold and outside_ is left alone.
void Counting::add_outside(std::vector<std::int32_t> values) {
  outside_values_ = values.size();
  if (values.empty() || values.size() > tuning::kMostOutside) return;
  outside_ = OutsideValues(std::move(values));
  second_outside_ = {&outside_, {}, {}};
}

// Opens one scatter a part for either list, told apart by first_done. After it come add() and
// expect(), then finish_part() for each part, then finish().
void Counting::start(std::size_t size, Team& team, bool reserve_all) {
  const unsigned parts = team.parts();
  reserve(reserve_all ? size : 0, parts);
  std::visit(
      [&](auto& lists) {
        using Entry = typename std::decay_t<decltype(lists)>::Kind;
        const bool streaming = size * sizeof(Entry) >= tuning::kStreamBytes;
        // Each thread makes its own scatter, whose places take fresh memory: made in turn on the
        // caller, those of eight threads took half a millisecond. Its buffers are kept from the
        // list before, whose scatters finish() let go.
        Buffers<Entry>& buffers = lists.buffers_for(range_, parts);
        // Optionals give each thread an empty slot to build its scatter in, without the vector
        // changing size under the others.
        std::vector<std::optional<Scatter<Entry>>> made(parts);
        team.run([&](unsigned part) {
          Scatter<Entry>& scatter = made[part].emplace(range_, pool_, streaming, buffers.of(part));
          if (lists.first_done && !outside_.empty()) scatter.keep_outside(&outside_);
          // Rounded up, so that the parts together expect no less than size: 10 values on 4 parts
          // give (10 + 3) / 4 = 3 each.
          scatter.expect((size + parts - 1) / parts);
          if (part < lists.room.size()) scatter.start_in(std::move(lists.room[part]));
        });
        lists.coming.clear();
        for (unsigned part = 0; part < parts; ++part)
          lists.coming.push_back(std::move(*made[part]));
        // One slot a part, made beforehand, so finish_part() writes its own slot and never resizes
        // the vector.
        lists.finished.assign(parts, {});
        // Only the first list's parts leave room, for the second's.
        lists.room.assign(lists.first_done ? 0 : parts, {});
      },
      lists_);
}

std::size_t Counting::add(unsigned part, std::span<const std::int32_t> values) {
  return std::visit([&](auto& lists) { return lists.coming[part].add(values); }, lists_);
}

void Counting::expect(unsigned part, std::size_t values) {
  std::visit([&](auto& lists) { lists.coming[part].expect(values); }, lists_);
}

// For grouped lists only, once the first is finished: tally() does not read lists_ when counted_
// is set. Storage for all the entries is reserved here, unlike for the first list.
void Counting::start_second(std::size_t size, Team& team) { start(size, team, true); }

void Counting::finish_part(unsigned part) {
  std::visit(
      [&](auto& lists) {
        lists.finished[part] = lists.coming[part].finish();
        if (part < lists.room.size()) lists.room[part] = lists.coming[part].room();
      },
      lists_);
}

// Call it after finish_part() has run for every part, since it takes the finished groups as they
// are and drops the scatters.
void Counting::finish() {
  std::visit(
      [&](auto& lists) {
        using Entry = typename std::decay_t<decltype(lists)>::Kind;
        std::vector<Groups<Entry>> parts = std::move(lists.finished);
        // Outside values are gathered before the scatters that hold them are cleared.
        for (Scatter<Entry>& scatter : lists.coming)
          add_to(second_outside_, scatter.kept_outside());
        lists.coming.clear();
        lists.finished.clear();
        if (lists.first_done) {
          std::ranges::move(parts, std::back_inserter(lists.second));
        } else {
          lists.first = std::move(parts);
          lists.first_done = true;
        }
      },
      lists_);
}

// Gives back one part's values in group order, not in the order they were added. It reads
// lists_.first, so it needs a finished, grouped first list.
void Counting::append_first(unsigned part, List& into) const {
  std::visit(
      [&](const auto& lists) {
        const auto& groups = lists.first[part];
        for (std::size_t g = 0; g < groups.count(); ++g) {
          if (groups.sizes[g] == 0) continue;
          // A 16-bit key tells values apart only within its group, so the group's own range is
          // needed to turn it back into a value.
          const KeyRange within = range_.within(g);
          for (const auto piece : groups.group(g)) {
            into.reserve(into.size() + piece.size());
            // Taken anew after each reserve(), which may move the storage and leave an older
            // pointer dangling.
            std::int32_t* out = into.end();
            for (const auto entry : piece) {
              if constexpr (sizeof(entry) == sizeof(std::uint16_t)) {
                *out++ = within.value(entry);
              } else {
                *out++ = entry;
              }
            }
            into.added(piece.size());
          }
        }
      },
      lists_);
}

std::uint64_t Counting::tally(Team& team) const {
  if (counted_) {
    // A copy, because tally() is const and the other parts' tables are added into it.
    Counts second = counted_->second.front();
    for (std::size_t part = 1; part < counted_->second.size(); ++part) {
      second.add(counted_->second[part]);
    }
    return counted_->first.pairs(second) + outside_.pairs(second_outside_.counts);
  }
  return std::visit(
      [&](const auto& lists) {
        const unsigned parts = team.parts();
        // Part p takes the groups from cuts[p] up to cuts[p + 1]: cuts of 0, 5 and 9 give two
        // parts groups 0 to 4 and 5 to 8. Equal values share a group, so the parts' counts simply
        // add up.
        const std::vector<std::size_t> cuts = balance(std::span(lists.first), parts);
        std::vector<std::uint64_t> found(parts);
        team.run([&](unsigned part) {
          found[part] = matchcount::tally(std::span(lists.first), std::span(lists.second), range_,
                                          cuts[part], cuts[part + 1], parts);
        });
        // The 64-bit zero sets the type of the sum; a plain 0 would add up in int.
        return std::accumulate(found.begin(), found.end(), std::uint64_t{0}) +
               outside_.pairs(second_outside_.counts);
      },
      lists_);
}

}  // namespace matchcount
