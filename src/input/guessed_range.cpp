// The sink's first list grouped as it is read, on a range guessed from its first windows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numeric>
#include <span>
#include <vector>

#include "count/keys.hpp"
#include "input/list_sink.hpp"
#include "tuning.hpp"

namespace matchcount {

void ListSink::guess_range(std::uint64_t have) {
  guessed_ = true;
  std::vector<std::size_t> firsts(parts_.size());
  team_.run([&](unsigned p) {
    Part& part = *parts_[p];
    hold_counted(part);
    firsts[p] = part.held_first = part.held.size();
  });
  std::vector<std::span<const std::int32_t>> held;
  for (unsigned p = 0; p < parts_.size(); ++p) {
    if (firsts[p] != 0) held.push_back(parts_[p]->held.entries().first(firsts[p]));
  }
  if (held.empty()) return;
  const KeyRange range = widened(sampled_range(held));
  if (!range.narrow()) return;
  guess_ = range;
  groups_ = std::make_unique<Counting>(guess_, size_, team_);
  reserve_on_guess(have);
  guessing_ = true;
  team_.run([&](unsigned p) {
    Part& part = *parts_[p];
    part.held_first = group_held_on_guess(p, part.held_first);
  });
}

void ListSink::hold_outside(Part& part, std::span<const std::int32_t> values) const {
  for (const std::int32_t value : values) {
    if (guess_.key(value) > guess_.span) {
      part.held.push_back(value);
      ++part.outside;
    }
  }
}

void ListSink::reserve_on_guess(std::uint64_t have) {
  // Windows grow fourfold at most, so the next holds fewer entries than eight times all before
  // it but where its numbers are much shorter; then the pool takes blocks of its own.
  const std::uint64_t room = std::min<std::uint64_t>(size_, 8 * have);
  if (room <= reserved_) return;
  groups_->grow(static_cast<std::size_t>(room - reserved_));
  reserved_ = room;
}

bool ListSink::too_many_outside() const {
  return std::accumulate(parts_.begin(), parts_.end(), std::size_t{0},
                         [](std::size_t sum, const auto& part) { return sum + part->outside; }) >
         tuning::kMostOutside;
}

std::vector<std::int32_t> ListSink::held_outside(const std::vector<std::size_t>& firsts) const {
  std::vector<std::int32_t> outside;
  for (unsigned p = 0; p < parts_.size(); ++p) {
    const auto held = parts_[p]->held.entries().first(firsts[p]);
    outside.insert(outside.end(), held.begin(), held.end());
  }
  return outside;
}

std::size_t ListSink::group_held_on_guess(unsigned p, std::size_t firsts) {
  Part& part = *parts_[p];
  if (part.grouped >= firsts) return firsts;
  std::int32_t* const held = part.held.data();
  const std::size_t outside =
      groups_->add(p, part.held.entries().first(firsts).subspan(part.grouped));
  part.outside += outside;
  // Only the values outside the guess stay, in place of those grouped, and then what the list
  // holds after the first list's.
  std::int32_t* const kept =
      outside == 0 ? held + part.grouped
                   : std::remove_if(held + part.grouped, held + firsts, [this](std::int32_t value) {
                       return guess_.key(value) <= guess_.span;
                     });
  std::int32_t* const end = std::copy(held + firsts, part.held.end(), kept);
  part.held.keep(static_cast<std::size_t>(end - held));
  part.grouped = static_cast<std::size_t>(kept - held);
  return part.grouped;
}

bool ListSink::finish_on_guess(std::vector<std::size_t>& firsts) {
  team_.run([&](unsigned p) { firsts[p] = group_held_on_guess(p, firsts[p]); });
  if (too_many_outside()) {
    stop_guessing(firsts);
    return false;
  }
  finish_grouping();
  // The parts hold only the first list's values outside the guess, before the second's.
  groups_->add_outside(held_outside(firsts));
  groups_->start_second(size_, team_);
  team_.run([&](unsigned p) {
    Part& part = *parts_[p];
    groups_->add(p, part.held.entries().subspan(firsts[p]));
    // Every value the list holds is grouped: its storage holds the second list's groups.
    part.held.release_room();
    groups_->give(part.held.data(), part.held.size() * sizeof(std::int32_t));
  });
  return true;
}

void ListSink::stop_guessing(std::vector<std::size_t>& firsts) {
  // The values grouped go back to the lists, before any of the second list's that follow them.
  finish_grouping();
  team_.run([&](unsigned p) {
    Part& part = *parts_[p];
    firsts[p] = part.held_first =
        hold_before_second(part, firsts[p], [&] { groups_->append_first(p, part.held); });
  });
  groups_.reset();
  guessing_ = false;
}

}  // namespace matchcount
