// matchcount: how many values two arrays of 32-bit integers have in common, pairing equal
// values one to one (the size of their multiset intersection).
#pragma once

#if !defined(_MSVC_LANG) && __cplusplus < 202002L || defined(_MSVC_LANG) && _MSVC_LANG < 202002L
#error "matchcount needs C++20 or later (std::span): compile with -std=c++20"
#endif

#include <cstdint>
#include <span>

#include "matchcount/version.hpp"

// What the library exports: the two functions below, from a shared library or a Windows DLL.
#if defined(_WIN32) && defined(MATCHCOUNT_SHARED)
#ifdef MATCHCOUNT_BUILDING
#define MATCHCOUNT_API __declspec(dllexport)
#else
#define MATCHCOUNT_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define MATCHCOUNT_API __attribute__((visibility("default")))
#else
#define MATCHCOUNT_API
#endif

namespace matchcount {

// The size of the multiset intersection of first and second: each value, 0 and negative ones
// included, counts as often as it occurs in the list that holds it fewer times. The arrays may
// have any lengths, and are only read. Uses as many threads as the process may run on CPUs, and
// throws std::bad_alloc when memory runs out. Safe to call from several threads at once.
//
//   std::vector<std::int32_t> a{1, 2, 2}, b{2, 5, 1};
//   matchcount::common(a, b);  // 2
MATCHCOUNT_API std::uint64_t common(std::span<const std::int32_t> first,
                                    std::span<const std::int32_t> second);

// The same, on at most `threads` threads and never more than the process has CPUs; 0 and 1 both
// mean the calling thread alone.
MATCHCOUNT_API std::uint64_t common(std::span<const std::int32_t> first,
                                    std::span<const std::int32_t> second, unsigned threads);

}  // namespace matchcount
