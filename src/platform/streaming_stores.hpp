// Writing whole cache lines past the caches, where the processor can.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/cache_lines.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace matchcount::platform {

using matchcount::kCacheLine;

// Writes the kCacheLine bytes of line to `to`. Where the processor has streaming stores and `to` is
// aligned, they go straight to memory: the line is written whole, so reading it into the cache
// first, as an ordinary store does, would be wasted.
inline void write_line(void* to, const void* line) {
#if defined(__SSE2__)
  if (reinterpret_cast<std::uintptr_t>(to) % 16 == 0) {
    auto* out = static_cast<__m128i*>(to);
    const auto* in = static_cast<const __m128i*>(line);
    for (std::size_t i = 0; i < kCacheLine / sizeof(__m128i); ++i) {
      _mm_stream_si128(out + i, _mm_load_si128(in + i));
    }
    return;
  }
#endif
  std::memcpy(to, line, kCacheLine);
}

// Makes streaming stores visible to other threads before what follows.
inline void finish_lines() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

}  // namespace matchcount::platform
