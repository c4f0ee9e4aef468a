// The values of a list of any length, counted while they span few keys and held once they do not.
#include "count/list_values.hpp"

#include "tuning.hpp"

namespace matchcount {

ListValues::ListValues(std::optional<KeyRange> within) : within_(within) {
  if (within_) counts_ = Counts(*within_);
}

void ListValues::add(std::span<const std::int32_t> values) {
  if (within_) {
    counts_.add_within(values);
    counted_values_ += values.size();
    return;
  }
  if (counted_ && counted_values_ + values.size() <= kMostCounted && counts_.add(values)) {
    counted_values_ += values.size();
    return;
  }
  hold();
  run(0).append(values);
}

bool ListValues::add_counts(const ListValues& other) {
  if (!counted_ || !other.counted_) return false;
  // Counts within keys can only pair up to as many as the counted list holds, so its counters
  // stop at their largest without changing the pairs; others must stay exact.
  if (!within_ && counted_values_ + other.counted_values_ > kMostCounted) return false;
  if (!counts_.add(other.counts_)) return false;
  counted_values_ += other.counted_values_;
  return true;
}

void ListValues::take(ListValues& other) {
  if (!add_counts(other)) {
    hold();
    other.hold();
    for (const auto& from : other.runs_) run(0).append(from->entries());
  }
  other.clear();
}

void ListValues::hold(std::size_t runs) {
  // A run starts below a huge page, which would hold much more than a short list's share of a
  // thread, and takes a whole one once it fills that.
  while (runs_.size() < runs || runs_.empty()) {
    runs_.push_back(std::make_unique<List>(kAnyLength, tuning::kFirstHeld, tuning::kFirstReserve));
  }
  if (!counted_) return;
  counted_ = false;
  counts_.expand_into(run(0));
  counts_ = Counts();
  counted_values_ = 0;
}

void ListValues::clear() {
  counts_ = within_ ? Counts(*within_) : Counts();
  for (const auto& held : runs_) held->keep(0);
  counted_values_ = 0;
  counted_ = true;
}

}  // namespace matchcount
