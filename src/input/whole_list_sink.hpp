// What is done with the numbers of an input read to its end: counted while they span few keys,
// held once they spread wider.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "count/list_values.hpp"
#include "input/number_sink.hpp"
#include "threads/team.hpp"

namespace matchcount {

// While the list is counted, each part counts a window's numbers apart, and once the window is
// read, the counts of those parts that hold entries are added to the list's. Once they spread
// wider, each part reads straight into a run of the list's own.
class WholeListSink final : public NumberSink {
 public:
  WholeListSink(ListValues& values, Team& team);

  [[nodiscard]] std::uint64_t keep_to(std::uint64_t have) const override;
  void open(std::uint64_t have, bool only_entries) override;
  Read read(unsigned p, Reader& reader, std::size_t& count, double share) override;
  void close(std::span<const std::size_t> taken) override;

 private:
  ListValues& values_;
  Team& team_;
  std::vector<std::unique_ptr<ListValues>> parts_;  // each part's numbers, while counted
  std::vector<std::size_t> before_;                 // each run's size before the window, once held
};

}  // namespace matchcount
