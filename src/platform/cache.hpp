// Writing whole cache lines past the caches, where the processor can.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace matchcount::platform {

// Writes the 64 bytes of line to `to`. Where the processor has streaming stores and `to` is
// aligned, they go straight to memory: the line is written whole, so reading it into the cache
// first, as an ordinary store does, would be wasted.
inline void write_line(void* to, const void* line) {
#if defined(__SSE2__)
  if (reinterpret_cast<std::uintptr_t>(to) % 16 == 0) {
    auto* out = static_cast<__m128i*>(to);
    const auto* in = static_cast<const __m128i*>(line);
    for (int i = 0; i < 4; ++i) _mm_stream_si128(out + i, _mm_load_si128(in + i));
    return;
  }
#endif
  std::memcpy(to, line, 64);
}

// Makes streaming stores visible to other threads before what follows.
inline void finish_lines() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

}  // namespace matchcount::platform
