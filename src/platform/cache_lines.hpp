// Where bytes are read to: at the same place in a cache line as in the pages they come from.
#pragma once

#include <cstddef>
#include <cstdint>

namespace matchcount {

// The system copies bytes out of its pages several times slower where they land at another
// place in a cache line than where they lay: about 3 against 17 GB/s here.
constexpr std::size_t kCacheLine = 64;

// The first byte from `from` on that lies at the same place in a cache line as the byte at
// `offset` of a file or a stream: reads of that byte go there. It is fewer than kCacheLine bytes
// on.
inline char* placed_like(char* from, std::uint64_t offset) {
  const auto address = reinterpret_cast<std::uintptr_t>(from);
  return from + static_cast<std::size_t>((offset - address) % kCacheLine);
}

}  // namespace matchcount
