// Storage for groups, handed out in chunks, and each thread's supply of them.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "platform/memory.hpp"
#include "platform/threads.hpp"

namespace matchcount {

// A cache line's bytes: chunks, and the lines a group gathers its entries in, are whole ones.
constexpr std::size_t kLineBytes = 64;

// Storage for groups, handed out in chunks: from regions it is given and from blocks it maps for
// itself. Safe to take from on several threads at once.
class Pool {
 public:
  // Chunks of `chunk` bytes, a multiple of a cache line.
  explicit Pool(std::size_t chunk) : chunk_(chunk) {}

  [[nodiscard]] std::size_t chunk() const { return chunk_; }

  // A chunk size for spreading bytes over streams, a stream for each group and part: an eighth
  // of what each stream gets, and no more than keeps the part-filled last chunks of all streams
  // within a few MiB, unless so many chunks would cost more in bookkeeping; from one cache line
  // to 64 KiB. Each chunk is a jump in memory that the tally cannot prefetch across, so chunks
  // are as long as that waste allows.
  static std::size_t chunk_for(std::size_t bytes, std::size_t streams);

  // Hands out region, which must outlive the chunks taken from it, before any fresh memory.
  void add(void* region, std::size_t bytes);
  // Maps a block of at least bytes, handed out once no region given is left.
  void reserve(std::size_t bytes);

  // Chunks a thread takes at once, so that threads seldom wait on each other for them; every
  // thread may leave as many, less one, unused.
  static constexpr std::size_t kRun = 16;

  // A run of at least one and at most kRun chunks of chunk() bytes, each aligned to a cache line.
  std::span<std::byte> take_run();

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

// Chunks for one thread, taken from the pool a run at a time.
class Supply {
 public:
  Supply(Pool& pool, bool streaming) : pool_(pool), streaming_(streaming) {}

  [[nodiscard]] std::size_t chunk() const { return pool_.chunk(); }
  // Whether full lines go straight to memory, past the caches.
  [[nodiscard]] bool streaming() const { return streaming_; }

  std::byte* take() {
    if (run_.empty()) run_ = pool_.take_run();
    std::byte* const taken = run_.data();
    run_ = run_.subspan(pool_.chunk());
    return taken;
  }

 private:
  Pool& pool_;
  bool streaming_;
  std::span<std::byte> run_;
};

}  // namespace matchcount
