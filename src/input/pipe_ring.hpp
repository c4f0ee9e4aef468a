// A pipe's bytes in windows, read ahead into a ring on a thread of their own while earlier windows
// are used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "platform/threads.hpp"

namespace matchcount {

// The bytes are read into a ring twice as long as the longest window, so that the next window
// arrives while the last is read. A window never wraps around the ring: one that ends there
// inside a token leaves the rest of it to read_token_rest().
class PipeRing {
 public:
  // Windows of the stream fd, after the bytes `leftover` that were read from it already and not
  // used, which lie from `offset` of the stream on: read ahead on a thread of their own if
  // `ahead` and one can be started, otherwise as they are asked for.
  PipeRing(int fd, std::string_view leftover, std::uint64_t offset, bool ahead = true);
  PipeRing(const PipeRing&) = delete;
  PipeRing& operator=(const PipeRing&) = delete;
  PipeRing(PipeRing&&) = delete;
  PipeRing& operator=(PipeRing&&) = delete;
  // Stops reading ahead; a read that is still waiting for input ends with the process.
  ~PipeRing();

  // The next window, once the last one is used: up to `bytes` bytes of those read past it,
  // more only to end a token that runs past them, and ending at whitespace where they hold any.
  // It waits only while they hold no whole token. Reading goes on meanwhile to at most `reach`
  // bytes past the windows before it, and past that only for the rest of a token. Empty once
  // the stream has ended, or if a read failed, with error() set.
  std::span<const char> next(std::size_t bytes, std::uint64_t reach);
  [[nodiscard]] int error() const { return error_; }

  // The rest of a token that runs past the last window: up to size of its bytes into `into`,
  // waiting for them if need be, 0 once it has ended, or the negated errno of a failed read.
  // Those bytes belong to no window.
  long read_token_rest(char* into, std::size_t size);

  // Stops reading ahead, once the read under way has ended, and frees the ring: for when the
  // last window is used.
  void release();
  // What was read and is in no window: the bytes left over.
  [[nodiscard]] std::string leftover();

 private:
  struct Ahead;

  // Bytes from the oldest not in a window, as they lie in the ring up to its end.
  [[nodiscard]] std::span<const char> unused_bytes() const;
  // Reads more into the ring on this thread, or waits for the thread that reads ahead; false
  // if the stream has ended or failed, or nothing more may be read.
  bool more(std::unique_lock<platform::Mutex>& lock);

  std::shared_ptr<Ahead> ahead_;
  platform::Thread thread_;
  std::string leftover_;  // what was in no window when the ring was freed
  // Read past a token longer than the ring's free half, outside the ring: the next window.
  std::string overflow_;
  std::string overflow_window_;  // that window, while it is read
  int error_ = 0;
};

}  // namespace matchcount
