// The seam between reading the windows and what is done with the numbers their parts read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "parse/reader.hpp"

namespace matchcount {

// Takes the entries window by window: each window's parts read at once, one a thread, and then
// told which of their numbers are entries.
class NumberSink {
 public:
  NumberSink() = default;
  NumberSink(const NumberSink&) = delete;
  NumberSink& operator=(const NumberSink&) = delete;
  NumberSink(NumberSink&&) = delete;
  NumberSink& operator=(NumberSink&&) = delete;
  virtual ~NumberSink() = default;

  // How many entries from `have` on the next window had better hold nothing but, if it can: all
  // those still wanted, or fewer while the sink keeps to a part of them.
  [[nodiscard]] virtual std::uint64_t keep_to(std::uint64_t have) const = 0;

  // A window opens that holds the entries from `have` on, and nothing else if `only_entries`.
  virtual void open(std::uint64_t have, bool only_entries) = 0;

  // Reads part p's numbers until reader stops at anything else, adding to count how many; the
  // part holds `share` of the window's bytes. Returns what stopped it. Parts run at once, each
  // on a thread of its own.
  virtual Read read(unsigned p, Reader& reader, std::size_t& count, double share) = 0;

  // The window's parts are read: the first taken[p] numbers of part p are entries, in order of
  // the parts, and none of the rest is.
  virtual void close(std::span<const std::size_t> taken) = 0;
};

}  // namespace matchcount
