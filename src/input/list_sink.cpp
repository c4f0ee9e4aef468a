// What is done with the numbers the windows' parts read: both lists counted while their range is
// small, grouped as they come, or held until it is known which numbers are entries.
#include "input/list_sink.hpp"

#include <algorithm>
#include <numeric>
#include <optional>

#include "input/read_numbers.hpp"
#include "tuning.hpp"

namespace matchcount {

ListSink::Part::Part()
    : held(kAnyLength, tuning::kFirstHeld, tuning::kFirstReserve),
      apart(kAnyLength, tuning::kFirstHeld) {}

ListSink::ListSink(std::size_t size, Team& team, const WindowSource& source)
    : size_(size), team_(team), source_(source) {
  for (unsigned p = 0; p < team.parts(); ++p) parts_.push_back(std::make_unique<Part>());
}

std::uint64_t ListSink::keep_to(std::uint64_t have) const {
  return have < size_ && (counting_first_ || guessing_) ? size_ - have : 2 * size_ - have;
}

void ListSink::open(std::uint64_t have, bool only_entries) {
  have_ = have;
  if (have < size_) {
    // What is counted or grouped as the first list's cannot be taken back: entries alone are.
    if (only_entries && counting_first_) {
      keep_ = Keep::count_first;
    } else {
      keep_ = only_entries && guessing_ ? Keep::group_first : Keep::hold_first;
    }
  } else {
    keep_ = only_entries ? Keep::group_second : Keep::hold_apart;
  }
}

Read ListSink::read(unsigned p, Reader& reader, std::size_t& count, double share) {
  Part& part = *parts_[p];
  switch (keep_) {
    case Keep::count_first: {
      const Read stop = read_batches(reader, count, [&](std::span<const std::int32_t> batch) {
        if (part.counting && part.counts.add(batch)) return;
        hold_counted(part);
        for (const std::int32_t value : batch) part.held.push_back(value);
      });
      part.held_first = part.held.size();
      return stop;
    }
    case Keep::hold_first: {
      const Read stop = read_into(reader, part.held);
      count = part.held.size() - part.held_first;
      return stop;
    }
    case Keep::group_first: {
      groups_->expect(p, static_cast<std::size_t>(static_cast<double>(size_ - have_) * share));
      part.held_first = group_held_on_guess(p, part.held_first);
      const Read stop = read_batches(reader, count, [&](std::span<const std::int32_t> batch) {
        if (groups_->add(p, batch) != 0) hold_outside(part, batch);
      });
      part.held_first = part.grouped = part.held.size();
      return stop;
    }
    case Keep::group_second:
      // The part takes as large a share of the entries still wanted, all of the second list:
      // then its groups' last chunks shrink in time however unevenly the windows are cut.
      if (groups_) {
        groups_->expect(p,
                        static_cast<std::size_t>(static_cast<double>(2 * size_ - have_) * share));
      }
      return read_batches(reader, count,
                          [&](std::span<const std::int32_t> batch) { take_second(p, batch); });
    case Keep::hold_apart:
      break;
  }
  part.apart.keep(0);
  const Read stop = read_into(reader, part.apart);
  count = part.apart.size();
  return stop;
}

void ListSink::close(std::span<const std::size_t> taken) {
  if (have_ < size_) {
    close_first(taken);
  } else if (keep_ == Keep::hold_apart) {
    team_.run([&](unsigned p) {
      if (groups_) groups_->expect(p, taken[p]);
      take_second(p, parts_[p]->apart.entries().first(taken[p]));
    });
  }
}

void ListSink::close_first(std::span<const std::size_t> taken) {
  // How many of the first list's entries each part holds.
  std::vector<std::size_t> firsts(parts_.size());
  std::uint64_t start = have_;
  for (unsigned p = 0; p < parts_.size(); ++p) {
    Part& part = *parts_[p];
    if (keep_ == Keep::hold_first) {
      part.held.keep(part.held_first + taken[p]);
      part.held_first += start < size_ ? std::min<std::size_t>(taken[p], size_ - start) : 0;
    }
    firsts[p] = part.held_first;
    start += taken[p];
  }
  if (keep_ == Keep::count_first) {
    counting_first_ =
        std::all_of(parts_.begin(), parts_.end(), [](const auto& part) { return part->counting; });
  }
  if (start >= size_) {
    group_first(firsts);
  } else if (guessing_ && too_many_outside()) {
    stop_guessing(firsts);
  } else if (guessing_) {
    reserve_on_guess(start);
  } else if (!counting_first_ && !guessed_) {
    guess_range(start);
  }
}

void ListSink::hold_counted(Part& part) {
  if (!part.counting) return;
  part.counting = false;
  part.counts.expand_into(part.held);
  part.counts = Counts();
}

void ListSink::take_second(unsigned p, std::span<const std::int32_t> values) {
  if (groups_) {
    groups_->add(p, values);
  } else {
    parts_[p]->counts.add_within(values);
  }
}

bool ListSink::count_first(const std::vector<std::size_t>& firsts) {
  for (unsigned p = 0; p < parts_.size(); ++p) {
    const Part& part = *parts_[p];
    if (!part.counting || !first_counts_.add(part.counts) ||
        !first_counts_.add(part.held.entries().first(firsts[p]))) {
      return false;
    }
  }
  // Each part counts the second list's values in a table of the first list's keys, starting
  // with those it holds already.
  team_.run([&](unsigned p) {
    Part& part = *parts_[p];
    part.counts = Counts(first_counts_.keys());
    part.counts.add_within(part.held.entries().subspan(firsts[p]));
  });
  return true;
}

void ListSink::group_first(std::vector<std::size_t> firsts) {
  if (guessing_ && finish_on_guess(firsts)) return;
  if (count_first(firsts)) return;
  // Any values counted go back to the list, before the second list's that follow them.
  team_.run([&](unsigned p) {
    Part& part = *parts_[p];
    if (!part.counting) return;
    firsts[p] = hold_before_second(part, firsts[p], [&] { hold_counted(part); });
  });
  groups_ = std::make_unique<Counting>(first_range(firsts), size_, team_);
  group_held_first(firsts);
  finish_grouping();
  groups_->start_second(size_, team_);
  team_.run([&](unsigned p) {
    Part& part = *parts_[p];
    groups_->add(p, part.held.entries().subspan(firsts[p]));
    groups_->give(part.held.data() + firsts[p],
                  (part.held.size() - firsts[p]) * sizeof(std::int32_t));
  });
}

KeyRange ListSink::first_range(const std::vector<std::size_t>& firsts) {
  // The held lists are whole, and the last huge page of each may be mostly room.
  team_.run([&](unsigned p) { parts_[p]->held.release_room(); });
  return held_range(firsts).value_or(KeyRange{});
}

std::optional<KeyRange> ListSink::held_range(const std::vector<std::size_t>& firsts) {
  std::vector<KeyRange> ranges(parts_.size());
  team_.run([&](unsigned p) {
    if (firsts[p] != 0) ranges[p] = key_range(parts_[p]->held.entries().first(firsts[p]));
  });
  std::optional<KeyRange> range;
  for (unsigned p = 0; p < parts_.size(); ++p) {
    if (firsts[p] != 0) range = range ? joined(*range, ranges[p]) : ranges[p];
  }
  return range;
}

void ListSink::group_held_first(const std::vector<std::size_t>& firsts) {
  // Each run of entries, once grouped, leaves its storage free for groups: the first list's
  // groups take little memory but its own. Each thread groups its share of the entries of all
  // parts, by its pace, whichever parts hold them: the parts' own shares followed the threads'
  // paces in windows long past.
  const std::uint64_t entries = std::accumulate(firsts.begin(), firsts.end(), std::uint64_t{0});
  const std::vector<std::uint64_t> shares = source_.shares(entries);
  team_.run([&](unsigned p) {
    groups_->expect(p, static_cast<std::size_t>(shares[p + 1] - shares[p]));
    std::uint64_t start = 0;  // where part q's entries lie among all
    for (unsigned q = 0; q < parts_.size(); ++q) {
      std::int32_t* const values = parts_[q]->held.data();
      const auto begin = static_cast<std::size_t>(std::max(start, shares[p]) - start);
      const auto end =
          static_cast<std::size_t>(std::clamp(shares[p + 1], start, start + firsts[q]) - start);
      // Runs keep to the part's own grid of tuning::kFreed entries, so that each gives whole
      // chunks.
      for (std::size_t done = begin, run = 0; done < end; done += run) {
        run = std::min(tuning::kFreed - done % tuning::kFreed, end - done);
        groups_->add(p, {values + done, run});
        groups_->give(values + done, run * sizeof(std::int32_t));
      }
      start += firsts[q];
    }
  });
}

void ListSink::finish_grouping() {
  team_.run([&](unsigned p) { groups_->finish_part(p); });
  groups_->finish();
}

void ListSink::finish() {
  if (groups_) finish_grouping();
  // The windows' memory goes back before the tally takes its own.
  for (const auto& part : parts_) {
    part->apart.keep(0);
    part->apart.release_room();
  }
}

std::uint64_t ListSink::tally() {
  if (groups_) return groups_->tally(team_);
  Counts second = std::move(parts_[0]->counts);
  for (std::size_t p = 1; p < parts_.size(); ++p) second.add(parts_[p]->counts);
  return first_counts_.pairs(second);
}

}  // namespace matchcount
