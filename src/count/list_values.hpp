// The values of a list of any length: counted in a table while they span few keys, held once
// they spread wider.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "count/counts.hpp"
#include "count/keys.hpp"
#include "count/list.hpp"
#include "count/runs.hpp"

namespace matchcount {

// A list whose length is not known until it is read: while its values span few keys, it takes
// no more memory than a table of counters. Or, where it can pair only with a counted list, just
// its values within that list's keys are counted, and the rest dropped. Held values are kept in
// runs, one for each thread that reads them, so that none is copied.
class ListValues {
 public:
  // Counts only the values within `within`'s keys, if given.
  explicit ListValues(std::optional<KeyRange> within = std::nullopt);

  // Adds values: counted while every value so far is and they span few keys, held in the first
  // run otherwise. Where only values within keys are counted, at most kMostCounted of them are
  // added before they are taken into another list.
  void add(std::span<const std::int32_t> values);
  // Takes other's values, and leaves other empty.
  void take(ListValues& other);
  // Adds other's counts to these, where both are counted and together they still span few keys
  // and fit the counters; returns whether it did, and if not, changes neither.
  bool add_counts(const ListValues& other);
  // Holds the values counted, and every value added from now on, in at least `runs` runs.
  void hold(std::size_t runs = 1);
  // Drops every value, and counts again as at first.
  void clear();

  [[nodiscard]] bool counted() const { return counted_; }
  [[nodiscard]] const Counts& counts() const { return counts_; }
  [[nodiscard]] std::optional<KeyRange> within() const { return within_; }
  // How many values have been counted.
  [[nodiscard]] std::uint64_t counted_values() const { return counted_values_; }
  // The held values.
  [[nodiscard]] Runs runs() { return runs_; }
  [[nodiscard]] List& run(std::size_t r) { return *runs_[r]; }

  // Values a table counts before its counters could overflow.
  static constexpr std::uint64_t kMostCounted = UINT32_MAX;

 private:
  std::optional<KeyRange> within_;
  Counts counts_;
  std::vector<std::unique_ptr<List>> runs_;
  std::uint64_t counted_values_ = 0;
  bool counted_ = true;
};

}  // namespace matchcount
