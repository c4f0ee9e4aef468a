// What a pipe's windows and the thread that reads ahead into their ring share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "input/pipe_ring.hpp"
#include "parse/failure.hpp"
#include "parse/reader.hpp"
#include "platform/memory.hpp"
#include "platform/stream_input.hpp"
#include "platform/threads.hpp"

namespace matchcount {

// What the windows and the thread that reads ahead share: the thread keeps it for as long as a
// read of its own is under way. Positions count the bytes of the stream from the first left over.
struct PipeRing::Ahead {
  explicit Ahead(int fd) : input(fd) {}

  platform::StreamInput input;
  platform::Mutex mutex;
  platform::Condition changed;
  platform::Pages storage;  // the ring, with kPadding bytes before and after it
  char* ring = nullptr;
  std::uint64_t capacity = 0;
  std::uint64_t read = 0;     // read into the ring
  std::uint64_t used = 0;     // given in windows and tokens' rests
  std::uint64_t in_use = 0;   // where the window being read begins: the ring is free before it
  std::uint64_t bound = 0;    // how far reading may go
  bool token_wanted = false;  // the rest of a token is wanted, past the bound if need be
  bool reading = false;       // a read is under way, with the lock released
  bool stopping = false;
  bool ended = false;
  int error = 0;

  // Bytes the next read may take: as far as the bound, or a token's rest a little at a time,
  // into the free ring up to its end.
  [[nodiscard]] std::size_t room() const {
    if (stopping || ended || error != 0 || full()) return 0;
    std::uint64_t wanted = bound > read ? bound - read : 0;
    if (wanted == 0 && token_wanted) wanted = kShown + 1;
    return static_cast<std::size_t>(
        std::min({wanted, capacity - read % capacity, capacity - kPadding - (read - in_use)}));
  }

  // Whether nothing more may be read until the window being read is used. The bytes just
  // before it stay as they are, since its reader may look at them.
  [[nodiscard]] bool full() const { return read - in_use + kPadding >= capacity; }

  // Reads once into the ring, with the lock released meanwhile.
  void read_once(std::unique_lock<platform::Mutex>& lock) {
    const std::size_t size = room();
    char* const into = ring + read % capacity;
    // A token's rest is asked for once a read; the window asks again if it needs more.
    token_wanted = false;
    reading = true;
    lock.unlock();
    const long got = input.read_some(into, size);
    lock.lock();
    reading = false;
    if (got > 0) {
      read += static_cast<std::uint64_t>(got);
    } else if (got == 0) {
      ended = true;
    } else {
      error = static_cast<int>(-got);
    }
  }

  // The thread that reads ahead, until the stream ends or fails, or it is stopped.
  void read_ahead() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return stopping || (!reading && room() != 0); });
      if (stopping) return;
      read_once(lock);
      changed.notify_all();
      if (ended || error != 0) return;
    }
  }
};

}  // namespace matchcount
