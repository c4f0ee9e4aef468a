// What is done with the numbers of an input read to its end: every one held, in order, in one list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "count/list.hpp"
#include "input/number_sink.hpp"
#include "threads/team.hpp"

namespace matchcount {

// Each part reads a window's numbers into a list of its own, and once the window is read, the
// parts copy theirs at once into their places in the whole list.
class WholeListSink final : public NumberSink {
 public:
  WholeListSink(List& list, Team& team);

  [[nodiscard]] std::uint64_t keep_to(std::uint64_t have) const override;
  void open(std::uint64_t have, bool only_entries) override;
  Read read(unsigned p, Reader& reader, std::size_t& count, double share) override;
  void close(std::span<const std::size_t> taken) override;

 private:
  List& list_;
  Team& team_;
  std::vector<std::unique_ptr<List>> parts_;
};

}  // namespace matchcount
