// Every size and threshold that tunes the engine, in one place.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace matchcount::tuning {

// A test build (MATCHCOUNT_SMALL_SIZES) shrinks those in this first block, so that inputs of a
// few hundred bytes reach every path: refills of the input buffer, lists that grow, the second
// thread and work split among threads, windows and their parts, groups tallied in slices.
#if defined(MATCHCOUNT_SMALL_SIZES) && MATCHCOUNT_SMALL_SIZES
inline constexpr std::size_t kReadBlock = 256;
inline constexpr std::size_t kFirstReserve = 16;
inline constexpr std::size_t kParallelList = 4;
inline constexpr std::size_t kEntriesPerThread = 8;
inline constexpr std::uint64_t kThreadCost = 16;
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
// Lists shorter than this are read on one thread, token by token.
inline constexpr std::size_t kParallelList = std::size_t{1} << 16;
// Fewer entries than this a thread are not worth starting it for.
inline constexpr std::size_t kEntriesPerThread = std::size_t{1} << 16;
// Reading W bytes in parts on p threads takes about W / p + c p: the bytes shared out, and each
// thread's start, memory and share of every step. It is least at p = sqrt(W / c), here c the
// time that reading this many bytes takes: 4 threads for 17 MB, 13 for 168 MB.
inline constexpr std::uint64_t kThreadCost = std::uint64_t{1} << 20;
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

// Reading in parts.

// Bytes that an entry from a pipe is taken to take, for the threads it is worth: a number of
// seven digits and its separator.
inline constexpr std::uint64_t kEntryBytes = 8;
// Bytes of a file of numbers, read to its end, worth reading in parts: about the lists that are.
inline constexpr std::uint64_t kParallelBytes = kParallelList * kEntryBytes;
// The most threads a pipe's windows are shared among: a pipe delivers its bytes no sooner for
// more, while each window wakes every thread and waits for the last. Eight take at least 256 KiB
// of a window each; through `cat` on 12 and 15 CPUs they took 118 to 122 ms where 12 took 131.
inline constexpr unsigned kPipeThreads = 8;

// No part's share of a file's window strays further than this from an equal one, either way,
// so that a thread that was held up once does not sit idle for long.
inline constexpr double kMostUneven = 0.5;
// Numbers a thread reads before it hands them on, while they are in its cache.
inline constexpr std::size_t kBatch = 4096;
// Entries each list of a part reserves at first: 256 KiB.
inline constexpr std::size_t kFirstHeld = std::size_t{1} << 16;
// Entries of a held first list grouped before their storage is handed to the groups.
inline constexpr std::size_t kFreed = std::size_t{1} << 16;

// Counting.

// A long first list is grouped on a range guessed from this many of its values, widened, rather
// than on its own, which takes a pass over the whole list: 4 to 5 % of `common(a, b, 1)`. The
// program guesses so from a sample of its first windows. Values outside the guess, such as a few
// far from the rest, are counted apart.
inline constexpr std::size_t kSampled = 4096;
// Lists at least this long are sampled so: a sample of a 64th of the list at most.
inline constexpr std::size_t kSampledList = kSampled * 64;
// The smallest and largest values of the sample left out of the guess, as values far from the
// rest.
inline constexpr std::size_t kSampledApart = 4;
// The most values outside a guessed range that are counted apart, each of the second list's
// values outside it looked up among them: a list with more is grouped on its own range.
inline constexpr std::size_t kMostOutside = 4096;

// Lists whose first spans at most this many keys are counted in one table of counters, 256 KiB,
// instead of being grouped: the small-range counter's one cut-off.
inline constexpr std::uint32_t kSmallRangeKeys = std::uint32_t{1} << 16;
// A table of at most this many counters counts in kLanes tables of its own, a value in each in
// turn, added up at the end: few keys repeat often, and a counter incremented again and again
// waits each time for its last increment.
inline constexpr std::size_t kLaned = 256;
inline constexpr std::size_t kLanes = 4;

// The tally counts each group in a table indexed by the low bits of its keys. Values are grouped
// by the high bits of their keys so that a group's keys span kTableBits bits, 2^15 counters that
// stay in a core's L2 cache, where one pass of at most 2^kGroupBits groups can tell them apart:
// a range of up to 25 bits. Over a wider range a group spans more; up to 16 bits, what a 16-bit
// key holds, it is counted in a table of that many counters, and wider ones are grouped again,
// in cache, into groups of kTableBits bits.
inline constexpr int kTableBits = 15;
// The most groups one grouping pass tells apart, as bits: a scatter to 1024 streams costs about
// as much a value as one to 16.
inline constexpr int kGroupBits = 10;
// A group holding more than one entry in this many of its table's counters is dense: both lists
// are counted side by side in tables of their own, and the tables are cleared whole.
inline constexpr std::size_t kDenseGroup = 8;
// Bytes each group of a scatter gathers before they go out: every write of a group's buffer
// costs a branch that the predictor cannot foresee and a call, whatever its size. 256 bytes, 128
// 16-bit keys, made `common(a, b, 1)` 10 to 15 % quicker than one 64-byte cache line, whether
// the buffers of all groups fit the first-level cache or not.
inline constexpr std::size_t kBufferBytes = 256;
// Groupings this large or larger are written with streaming stores: the tally reads them back
// from memory anyway.
inline constexpr std::size_t kStreamBytes = std::size_t{4} << 20;

// The storage of groups, handed out in chunks.

// Chunks a thread takes from the pool at once, so that threads seldom wait on each other for
// them; every thread may leave as many, less one, unused. 64 rather than 16 made `common(a, b)`
// on eight CPUs about 3 % quicker, and the program on eight and fifteen 1 to 4 %.
inline constexpr std::size_t kRun = 64;
// The largest chunk, and the smallest taken near the end of what is expected: two cache lines.
inline constexpr std::size_t kLargestChunk = std::size_t{64} << 10;
inline constexpr std::size_t kSmallestChunk = 128;
// What the part-filled last chunks of all streams may leave unused at most, half a chunk each on
// average, where chunks cannot shrink in time: a stream whose values stop long before the list
// ends, or a list with fewer values than expected.
inline constexpr std::size_t kMostUnfilled = std::size_t{32} << 20;
// What the bookkeeping of one list's chunks may take at most, and what it costs a chunk: about
// twice its piece of a group and its supply's record of it, for the room of the vectors that
// hold them as they grow.
inline constexpr std::size_t kMostBookkeeping = std::size_t{8} << 20;
inline constexpr std::size_t kChunkBookkeeping = 36;
// Blocks a pool takes for itself once its regions run out, unless asked for more: 1 MiB; and the
// size from which blocks are mapped rather than taken from the heap, one huge page.
inline constexpr std::size_t kOwnBlock = std::size_t{1} << 20;
inline constexpr std::size_t kMappedBlock = std::size_t{2} << 20;

// Threads.

// How long a thread of a team that spins waits so before it sleeps: about the longest wait
// between a file's windows, on threads that finished their parts early. Shorter spins paid less,
// longer ones no more.
inline constexpr std::chrono::microseconds kSpinWait{1000};

}  // namespace matchcount::tuning
