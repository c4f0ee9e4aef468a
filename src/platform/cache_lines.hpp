// Cache lines: their size, where bytes are read to, asking for them ahead, and storage in lines
// of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace matchcount {

constexpr std::size_t kCacheLine = 64;

// The first byte from `from` on that lies at the same place in a cache line as the byte at
// `offset` of a file or a stream: reads of that byte go there. It is fewer than kCacheLine bytes
// on. The system copies bytes out of its pages several times slower where they land at another
// place in a cache line than where they lay: about 3 against 17 GB/s here.
inline char* placed_like(char* from, std::uint64_t offset) {
  const auto address = reinterpret_cast<std::uintptr_t>(from);
  return from + static_cast<std::size_t>((offset - address) % kCacheLine);
}

// Asks for the cache lines of `bytes` bytes from `from` on, which are read soon: a short run of
// lines somewhere in memory is read before the hardware's prefetcher has seen its pattern.
inline void prefetch_lines(const void* from, std::size_t bytes) {
  const auto* const first = static_cast<const char*>(from);
  for (std::size_t at = 0; at < bytes; at += kCacheLine) __builtin_prefetch(first + at);
}

// An allocator of storage in whole cache lines of its own, for a container such as std::vector:
// tables that threads write at once then never share a line, whose every write would otherwise
// take it from the other thread's cache.
template <class T>
struct LineAllocator {
  using value_type = T;

  LineAllocator() = default;
  template <class U>
  explicit LineAllocator(const LineAllocator<U>& /*other*/) {}

  static std::size_t bytes(std::size_t count) {
    return (count * sizeof(T) + kCacheLine - 1) / kCacheLine * kCacheLine;
  }
  static T* allocate(std::size_t count) {
    return static_cast<T*>(::operator new (bytes(count), std::align_val_t{kCacheLine}));
  }
  static void deallocate(T* storage, std::size_t /*count*/) {
    ::operator delete (storage, std::align_val_t{kCacheLine});
  }
  friend bool operator==(const LineAllocator& /*one*/, const LineAllocator& /*other*/) {
    return true;
  }
};

}  // namespace matchcount
