// The engine's loops over arrays, written once and compiled in a file of its own for each
// instruction set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace matchcount {

// Each file that compiles these gives them an Isa of its own, internal to that file, which makes
// them internal too: no copy compiled for one set is ever linked in place of another. They call
// nothing for that reason, not even std::min.
template <class Isa>
struct Loops {
  static void keys_between(const std::int32_t* values, std::size_t size, std::uint32_t& least,
                           std::uint32_t& most) {
    std::uint32_t low = UINT32_MAX;
    std::uint32_t high = 0;
    for (std::size_t at = 0; at < size; ++at) {
      const std::uint32_t key = static_cast<std::uint32_t>(values[at]) ^ 0x80000000U;
      low = key < low ? key : low;
      high = key > high ? key : high;
    }
    least = low;
    most = high;
  }

  static std::uint32_t smaller_counts(const std::uint16_t* firsts, const std::uint16_t* seconds,
                                      std::size_t size) {
    std::uint32_t common = 0;
    for (std::size_t key = 0; key < size; ++key) {
      common += firsts[key] < seconds[key] ? firsts[key] : seconds[key];
    }
    return common;
  }
};

}  // namespace matchcount
