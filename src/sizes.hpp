// Sizes of buffers and reservations, and how long a list must be to go parallel.
#pragma once

#include <cstddef>

namespace matchcount::sizes {

// A test build (MATCHCOUNT_SMALL_SIZES) shrinks them all, so that inputs of a few hundred bytes
// reach every path: refills of the input buffer, lists that grow, the worker thread and work
// split among threads.
#if defined(MATCHCOUNT_SMALL_SIZES) && MATCHCOUNT_SMALL_SIZES
inline constexpr std::size_t kReadBlock = 256;
inline constexpr std::size_t kFirstReserve = 16;
inline constexpr std::size_t kParallelList = 4;
inline constexpr std::size_t kEntriesPerThread = 8;
inline constexpr std::size_t kFirstFilePart = 64;
inline constexpr std::size_t kLargestFilePart = 256;
inline constexpr std::size_t kTimedPart = 16;
inline constexpr std::size_t kReadAhead = 1024;
inline constexpr std::size_t kStreamWindow = 512;
inline constexpr std::size_t kSharedWindow = 64;
inline constexpr std::size_t kSliceEntries = 64;
inline constexpr std::size_t kSlicedInAll = 256;
#else
// Bytes read at a time: small enough to stay in cache beside the lists; 1 MiB made a million
// pairs 10% slower.
inline constexpr std::size_t kReadBlock = std::size_t{128} << 10;
// Entries a list reserves before any is read: 2 MiB, one huge page, so that a long list starts
// in a huge page.
inline constexpr std::size_t kFirstReserve = std::size_t{1} << 19;
// Lists shorter than this are counted on the reading thread alone.
inline constexpr std::size_t kParallelList = std::size_t{1} << 16;
// Fewer entries than this a thread are not worth starting it for.
inline constexpr std::size_t kEntriesPerThread = std::size_t{1} << 16;
// Bytes of a regular file each thread reads in the first window of its lists; windows then grow
// fourfold up to the largest part, which keeps what a window holds in a few MiB a thread.
inline constexpr std::size_t kFirstFilePart = std::size_t{256} << 10;
inline constexpr std::size_t kLargestFilePart = std::size_t{8} << 20;
// Parts of a file's window shorter than this are done too soon for their pace to tell anything.
inline constexpr std::size_t kTimedPart = std::size_t{64} << 10;
// Bytes a window may reach past the entries still wanted, taking each at its shortest: the most
// that is read past the closing value.
inline constexpr std::size_t kReadAhead = std::size_t{4} << 20;
// Bytes of a pipe read in one window on every thread, while as many more are read ahead: 4 MiB
// windows were no faster.
inline constexpr std::size_t kStreamWindow = std::size_t{2} << 20;
// Pipe windows shorter than this are read on the caller alone: waking the team and waiting for
// it would take longer than their reading. The last windows are all short, as they reach no
// further than the entries still wanted could.
inline constexpr std::size_t kSharedWindow = std::size_t{32} << 10;
// Entries of both lists that a group grouped again in cache holds at most, unless its keys are
// too few to split: 4 MiB of 16-bit copies on each thread.
inline constexpr std::size_t kSliceEntries = std::size_t{1} << 21;
// Entries that the slices of all threads hold together, where there are so many threads that
// each holds fewer than kSliceEntries: 8 MiB of copies in all, so that lists of a few hundred
// million values over a wide range stay within a few MiB of their own size on many CPUs.
inline constexpr std::size_t kSlicedInAll = std::size_t{1} << 22;
#endif

}  // namespace matchcount::sizes
