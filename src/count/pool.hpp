// Storage for groups, handed out in chunks, and each thread's supply of them.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/cache_lines.hpp"
#include "platform/memory.hpp"
#include "platform/threads.hpp"
#include "tuning.hpp"

namespace matchcount {

// Storage for groups, handed out in chunks: from regions it is given and from blocks it maps for
// itself. Safe to take from on several threads at once.
class Pool {
 public:
  // Chunks of at most `chunk` bytes, a power of two and a multiple of a cache line: chunks, and
  // the lines a group gathers its entries in, are whole ones.
  explicit Pool(std::size_t chunk) : chunk_(chunk) {}

  // The largest chunk handed out.
  [[nodiscard]] std::size_t chunk() const { return chunk_; }

  // A chunk size for spreading bytes over streams, a stream for each group and part: half of
  // what each stream gets (its last chunks shrink as it ends), and no more than keeps the
  // part-filled last chunks of all streams within a few MiB where they cannot shrink in time,
  // unless so many chunks would cost more in bookkeeping; from one cache line to 64 KiB. Each
  // chunk is a jump in memory that the hardware's prefetcher cannot follow (the tally asks for
  // the next chunk itself), so chunks are as long as that waste allows.
  static std::size_t chunk_for(std::size_t bytes, std::size_t streams);

  // Hands out region, which must outlive the chunks taken from it, before any fresh memory.
  void add(void* region, std::size_t bytes);
  // Maps a block of at least bytes, handed out once no region given is left.
  void reserve(std::size_t bytes);

  // A run of at least one and at most tuning::kRun chunks of `chunk` bytes, a power of two no
  // larger than chunk(), each aligned to a cache line.
  std::span<std::byte> take_run(std::size_t chunk);

 private:
  // The whole chunks that region holds.
  [[nodiscard]] std::span<std::byte> whole_chunks(std::byte* region, std::size_t bytes) const;

  std::size_t chunk_;
  platform::Mutex mutex_;
  std::byte* next_ = nullptr;
  std::byte* end_ = nullptr;
  bool current_fresh_ = false;               // whether next_ lies in fresh memory
  std::vector<std::span<std::byte>> given_;  // regions given, used first
  std::vector<std::span<std::byte>> fresh_;  // blocks mapped, untouched until used
  std::vector<std::unique_ptr<platform::Block>> blocks_;
  std::vector<std::unique_ptr<std::byte[]>> small_blocks_;
};

// Chunks for one thread's streams, taken from the pool a run at a time. It remembers which
// stream took each chunk in two bytes, so that many short chunks cost little bookkeeping.
class Supply {
 public:
  // The most streams one supply tells apart.
  static constexpr int kStreamBits = 10;

  Supply(Pool& pool, bool streaming) : pool_(pool), streaming_(streaming), chunk_(pool.chunk()) {}

  // Whether full lines go straight to memory, past the caches.
  [[nodiscard]] bool streaming() const { return streaming_; }

  // About `bytes` more come, over `streams` streams. Chunks then shrink as the bytes run out, so
  // that the part-filled last chunks of the streams leave little unused however many streams
  // there are; until this is first called, every chunk is as large as the pool's.
  void expect(std::size_t bytes, std::size_t streams);

  // A chunk for stream number `stream`.
  std::span<std::byte> take(std::size_t stream) {
    if (expected_left_ < shrink_below_) shrink();
    const std::size_t chunk = chunk_;
    if (run_.size() < chunk) {
      run_ = pool_.take_run(chunk);
      runs_.push_back(run_);
    }
    const std::span<std::byte> taken = run_.first(chunk);
    run_ = run_.subspan(chunk);
    expected_left_ -= std::min(expected_left_, chunk);
    taken_.push_back(
        static_cast<std::uint16_t>(stream | (std::countr_zero(chunk / kCacheLine) << kStreamBits)));
    return taken;
  }

  // Calls visit(stream, chunk) for every chunk taken, in the order taken: the chunks are cut
  // from the runs again as take() cut them.
  template <class Visit>
  void each_taken(Visit visit) const {
    auto next_run = runs_.begin();
    std::span<std::byte> run_left;
    for (const std::uint16_t one : taken_) {
      const std::size_t chunk = kCacheLine << (one >> kStreamBits);
      if (run_left.size() < chunk) run_left = *next_run++;
      visit(std::size_t{one} & ((std::size_t{1} << kStreamBits) - 1), run_left.first(chunk));
      run_left = run_left.subspan(chunk);
    }
  }

 private:
  // Takes the chunk down to each stream's share of what is still expected, and sets when to
  // take it down again.
  void shrink();

  Pool& pool_;
  bool streaming_;
  std::span<std::byte> run_;
  std::vector<std::span<std::byte>> runs_;  // every run taken, in order
  std::vector<std::uint16_t> taken_;        // each chunk's stream, and its size as a power of two
  std::size_t chunk_;                       // the size of the next chunk taken
  std::size_t expected_left_ = 0;           // bytes expected and not yet taken
  std::size_t shrink_below_ = 0;            // chunk_ shrinks once expected_left_ is less
  std::size_t streams_ = 1;
};

}  // namespace matchcount
