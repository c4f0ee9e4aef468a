// A pipe's bytes in windows, read ahead into a ring on a thread of their own while earlier windows
// are used.
#include "input/pipe_ring.hpp"

#include <algorithm>
#include <utility>

#include "input/pipe_ring_ahead.hpp"
#include "parse/digits.hpp"
#include "parse/reader.hpp"
#include "platform/cache_lines.hpp"
#include "platform/io.hpp"
#include "platform/memory.hpp"
#include "platform/stream_input.hpp"
#include "threads/start_thread.hpp"
#include "tuning.hpp"

namespace matchcount {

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

PipeRing::PipeRing(int fd, std::string_view leftover, std::uint64_t offset, bool ahead)
    : ahead_(std::make_shared<Ahead>(fd)) {
  platform::widen_pipe(fd);
  Ahead& shared = *ahead_;
  // Whole cache lines, so that every byte of the stream lands at the same place in a cache line,
  // each time round the ring, as it lay in the system's pages; and with its padding, no more
  // than two windows, which fill whole huge pages.
  const std::uint64_t fits =
      (2 * tuning::kStreamWindow - 2 * kPadding - kCacheLine) / kCacheLine * kCacheLine;
  const std::uint64_t holds =
      (leftover.size() + kPadding + kCacheLine - 1) / kCacheLine * kCacheLine;
  shared.capacity = std::max(fits, holds);
  // Left uninitialized: each byte is read into before it is used, but for the padding, which a
  // window's reader may look at.
  shared.storage = platform::Pages(shared.capacity + 2 * kPadding + kCacheLine);
  shared.ring = placed_like(shared.storage.data() + kPadding, offset);
  std::fill_n(shared.ring - kPadding, kPadding, '\0');
  std::fill_n(shared.ring + shared.capacity, kPadding, '\0');
  std::copy(leftover.begin(), leftover.end(), shared.ring);
  shared.read = shared.bound = leftover.size();
  if (!ahead) return;
  // Where no thread can be started, windows are read as they are asked for.
  if (auto thread = start_thread([shared = ahead_] { shared->read_ahead(); })) {
    thread_ = std::move(*thread);
  }
}

PipeRing::~PipeRing() {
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

std::span<const char> PipeRing::unused_bytes() const {
  const Ahead& shared = *ahead_;
  const std::uint64_t at = shared.used % shared.capacity;
  const std::uint64_t size = std::min(shared.read - shared.used, shared.capacity - at);
  return {shared.ring + at, static_cast<std::size_t>(size)};
}

bool PipeRing::more(std::unique_lock<platform::Mutex>& lock) {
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

std::span<const char> PipeRing::next(std::size_t bytes, std::uint64_t reach) {
  if (!overflow_.empty()) {
    overflow_window_ = std::move(overflow_);
    overflow_.clear();
    return {overflow_window_.data(), overflow_window_.size()};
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

long PipeRing::read_token_rest(char* into, std::size_t size) {
  if (!overflow_.empty()) return 0;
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
  overflow_.assign(into + kept, into + got);
  return kept;
}

void PipeRing::release() {
  if (thread_.joinable()) {
    {
      const std::lock_guard lock(ahead_->mutex);
      ahead_->stopping = true;
    }
    ahead_->changed.notify_all();
    // Reading ahead stops at the lists' end, so no read is left waiting for input past them.
    thread_.join();
  }
  leftover_ = leftover();
  const std::lock_guard lock(ahead_->mutex);
  ahead_->storage = platform::Pages();
  ahead_->ring = nullptr;
  ahead_->capacity = 0;
}

std::string PipeRing::leftover() {
  Ahead& shared = *ahead_;
  const std::lock_guard lock(shared.mutex);
  if (shared.ring == nullptr) return leftover_;
  std::string leftover = overflow_;
  for (std::uint64_t at = shared.used; at < shared.read; ++at) {
    leftover += shared.ring[at % shared.capacity];
  }
  return leftover;
}

}  // namespace matchcount
