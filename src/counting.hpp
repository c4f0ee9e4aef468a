// The counting engine: the first list grouped on its range, then the second, then the tally.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "grouping.hpp"

namespace matchcount {

// Both the library and the program count through this. Each call may use `parts` threads.
class Counting {
 public:
  // Groups the first list, whose key range is given.
  Counting(std::span<const std::int32_t> first, KeyRange range, unsigned parts);

  // Storage that is free to hold groups of the second list, such as the first list's own once it
  // is grouped; it must outlive this.
  void give(void* storage, std::size_t bytes);
  // Makes room for grouping this many more values at once.
  void reserve(std::size_t values, unsigned parts);

  // Groups the next part of the second list.
  void add_second(std::span<const std::int32_t> values, unsigned parts);

  // Where to cut the groups into `parts` runs of about equal work: parts + 1 group numbers.
  [[nodiscard]] std::vector<std::size_t> balance(unsigned parts) const;
  // The pairs in groups begin up to end.
  [[nodiscard]] std::uint64_t tally(std::size_t begin, std::size_t end) const;

 private:
  template <class Entry>
  struct Lists {
    Groups<Entry> first;
    std::vector<Groups<Entry>> second;
  };

  // Bytes an entry takes in the groups.
  [[nodiscard]] std::size_t entry_bytes() const;

  KeyRange range_;
  Pool pool_;
  std::variant<Lists<std::uint16_t>, Lists<std::int32_t>> lists_;
};

}  // namespace matchcount
