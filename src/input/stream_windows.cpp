// Windows of a pipe's bytes, read ahead on a thread of their own while earlier windows are used.
#include "input/stream_windows.hpp"

#include <algorithm>
#include <utility>

#include "parse/digits.hpp"
#include "parse/reader.hpp"
#include "platform/cache_lines.hpp"
#include "platform/io.hpp"
#include "platform/memory.hpp"
#include "platform/stream_input.hpp"
#include "sizes.hpp"
#include "threads/start_thread.hpp"

namespace matchcount {

// What the windows and the thread that reads ahead share: the thread keeps it for as long as a
// read of its own is under way. Positions count the bytes of the stream from the first held.
struct StreamWindows::Ahead {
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

namespace {

// How many of the unused bytes the next window takes: up to `bytes`, ending at whitespace, or
// just past `bytes` at the end of a token that runs past it. Only where the unused bytes end at
// the ring's end (`wraps`) or the stream's, or fill the most a window may take, may a window end
// inside a token, whose rest is read on. Otherwise 0 while they hold no whole token.
std::size_t window_size(std::span<const char> unused, std::size_t bytes, std::size_t most,
                        bool wraps) {
  const std::size_t limit = std::min(unused.size(), bytes);
  if (limit == unused.size() && wraps) return limit;
  const char* const begin = unused.data();
  const auto space = std::find_if(std::make_reverse_iterator(begin + limit),
                                  std::make_reverse_iterator(begin), is_space);
  if (space.base() != begin) return static_cast<std::size_t>(space.base() - begin);
  const std::size_t reach = std::min(unused.size(), most);
  const char* const after = std::find_if(begin + limit, begin + reach, is_space);
  if (after != begin + reach) return static_cast<std::size_t>(after - begin) + 1;
  return wraps || unused.size() >= most ? reach : 0;
}

}  // namespace

StreamWindows::StreamWindows(int fd, std::string_view held, std::uint64_t held_offset, bool ahead)
    : ahead_(std::make_shared<Ahead>(fd)) {
  platform::widen_pipe(fd);
  Ahead& shared = *ahead_;
  // Whole cache lines, so that every byte of the stream lands at the same place in a cache line,
  // each time round the ring, as it lay in the system's pages; and with its padding, no more
  // than two windows, which fill whole huge pages.
  const std::uint64_t fits =
      (2 * sizes::kStreamWindow - 2 * kPadding - kCacheLine) / kCacheLine * kCacheLine;
  const std::uint64_t holds = (held.size() + kPadding + kCacheLine - 1) / kCacheLine * kCacheLine;
  shared.capacity = std::max(fits, holds);
  // Left uninitialized: each byte is read into before it is used, but for the padding, which a
  // window's reader may look at.
  shared.storage = platform::Pages(shared.capacity + 2 * kPadding + kCacheLine);
  shared.ring = placed_like(shared.storage.data() + kPadding, held_offset);
  std::fill_n(shared.ring - kPadding, kPadding, '\0');
  std::fill_n(shared.ring + shared.capacity, kPadding, '\0');
  std::copy(held.begin(), held.end(), shared.ring);
  shared.read = shared.bound = held.size();
  if (!ahead) return;
  // Where no thread can be started, windows are read as they are asked for.
  if (auto thread = start_thread([shared = ahead_] { shared->read_ahead(); })) {
    thread_ = std::move(*thread);
  }
}

StreamWindows::~StreamWindows() {
  if (!thread_.joinable()) return;
  bool reading = false;
  {
    const std::lock_guard lock(ahead_->mutex);
    ahead_->stopping = true;
    reading = ahead_->reading;
  }
  ahead_->changed.notify_all();
  if (reading) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

std::span<const char> StreamWindows::unused_bytes() const {
  const Ahead& shared = *ahead_;
  const std::uint64_t at = shared.used % shared.capacity;
  const std::uint64_t size = std::min(shared.read - shared.used, shared.capacity - at);
  return {shared.ring + at, static_cast<std::size_t>(size)};
}

bool StreamWindows::more(std::unique_lock<platform::Mutex>& lock) {
  Ahead& shared = *ahead_;
  if (shared.ended || shared.error != 0) return false;
  shared.token_wanted = true;
  // What is waiting already is read here rather than handed to the thread, which would cost two
  // wake-ups: the last windows, kept short so as not to read past the lists, wait on each read.
  if (!thread_.joinable() ||
      (!shared.reading && shared.room() != 0 && platform::bytes_waiting(shared.input.fd()) != 0)) {
    if (shared.room() == 0) return false;
    shared.read_once(lock);
    shared.changed.notify_all();
    return true;
  }
  const std::uint64_t seen = shared.read;
  shared.changed.notify_all();
  shared.changed.wait(lock, [&] {
    return shared.read != seen || shared.ended || shared.error != 0 || shared.room() == 0;
  });
  return shared.read != seen || shared.ended || shared.error != 0;
}

std::span<const char> StreamWindows::next(std::size_t bytes, std::uint64_t reach) {
  if (!carry_.empty()) {
    carried_ = std::move(carry_);
    carry_.clear();
    return {carried_.data(), carried_.size()};
  }
  Ahead& shared = *ahead_;
  std::unique_lock lock(shared.mutex);
  shared.in_use = shared.used;
  shared.bound = std::max(shared.bound, shared.used + reach);
  shared.changed.notify_all();
  // Without a thread of its own, it reads what is waiting, up to the window's size.
  while (!thread_.joinable() && shared.read - shared.used < bytes && shared.room() != 0 &&
         platform::bytes_waiting(shared.input.fd()) != 0) {
    shared.read_once(lock);
  }
  const auto most = static_cast<std::size_t>(shared.capacity / 2);
  bytes = std::min(bytes, most);
  for (;;) {
    const std::span<const char> unused = unused_bytes();
    const bool wraps = (shared.used + unused.size()) % shared.capacity == 0 ||
                       (shared.ended && shared.used + unused.size() == shared.read);
    const std::size_t size = window_size(unused, bytes, most, wraps);
    if (size != 0) {
      shared.used += size;
      return unused.first(size);
    }
    if (!more(lock)) break;
  }
  error_ = shared.error;
  return {};
}

long StreamWindows::read_token_rest(char* into, std::size_t size) {
  if (!carry_.empty()) return 0;
  Ahead& shared = *ahead_;
  std::unique_lock lock(shared.mutex);
  for (;;) {
    const std::span<const char> unused = unused_bytes();
    if (!unused.empty()) {
      const auto end = unused.begin() + static_cast<std::ptrdiff_t>(std::min(size, unused.size()));
      const auto kept = std::find_if(unused.begin(), end, is_space) - unused.begin();
      std::copy_n(unused.begin(), kept, into);
      shared.used += static_cast<std::uint64_t>(kept);
      return static_cast<long>(kept);
    }
    if (shared.ended) return 0;
    if (shared.error != 0) return -shared.error;
    if (shared.full()) break;
    more(lock);
  }
  // The window and what followed it fill the ring: the rest of a token longer than the ring's
  // free half is read past it, a little at a time, and what follows that token is kept for the
  // next window. Nothing else reads meanwhile, as the ring stays full until that window.
  lock.unlock();
  const long got = ahead_->input.read_some(into, std::min<std::size_t>(size, kShown + 1));
  if (got <= 0) {
    lock.lock();
    if (got == 0) shared.ended = true;
    return got;
  }
  const auto kept = std::find_if(into, into + got, is_space) - into;
  carry_.assign(into + kept, into + got);
  return kept;
}

void StreamWindows::release() {
  if (thread_.joinable()) {
    {
      const std::lock_guard lock(ahead_->mutex);
      ahead_->stopping = true;
    }
    ahead_->changed.notify_all();
    // Reading ahead stops at the lists' end, so no read is left waiting for input past them.
    thread_.join();
  }
  rest_ = rest();
  const std::lock_guard lock(ahead_->mutex);
  ahead_->storage = platform::Pages();
  ahead_->ring = nullptr;
  ahead_->capacity = 0;
}

std::string StreamWindows::rest() {
  Ahead& shared = *ahead_;
  const std::lock_guard lock(shared.mutex);
  if (shared.ring == nullptr) return rest_;
  std::string rest = carry_;
  for (std::uint64_t at = shared.used; at < shared.read; ++at) {
    rest += shared.ring[at % shared.capacity];
  }
  return rest;
}

}  // namespace matchcount
