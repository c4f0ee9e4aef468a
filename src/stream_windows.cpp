// Windows of a pipe's bytes: those that have arrived, read without waiting while more are there.
#include "stream_windows.hpp"

#include <algorithm>

#include "digits.hpp"
#include "platform/io.hpp"

namespace matchcount {
namespace {

// Bytes asked for at least in one read, when the stream cannot tell how many wait.
constexpr std::size_t kLeastRead = std::size_t{64} << 10;

}  // namespace

StreamWindows::StreamWindows(int fd, std::string_view held) : held_(held.begin(), held.end()) {
  tail_.fd = fd;
  platform::widen_pipe(fd);
}

std::span<const char> StreamWindows::next(std::size_t bytes) {
  held_.insert(held_.end(), tail_.carry.begin(), tail_.carry.end());
  tail_.carry.clear();
  // A window cut inside what is held ends with whitespace, so that its last token is whole: the
  // rest of that token is held too, not waiting in the stream.
  const auto cut =
      std::find_if(held_.begin() + static_cast<std::ptrdiff_t>(std::min(bytes, held_.size())),
                   held_.end(), is_space);
  const auto from_held =
      static_cast<std::size_t>(cut - held_.begin()) + static_cast<std::size_t>(cut != held_.end());
  // The storage grows to the longest window asked for, and is filled with zeros only then.
  window_.resize(std::max({window_.size(), bytes, from_held}));
  window_size_ = from_held;
  std::copy_n(held_.begin(), from_held, window_.begin());
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(from_held));
  while (window_size_ < bytes && held_.empty() && !ended_ && error_ == 0) {
    const std::size_t waiting = platform::bytes_waiting(tail_.fd);
    if (window_size_ != 0 && waiting == 0) break;
    const std::size_t wanted = std::min(bytes - window_size_, std::max(waiting, kLeastRead));
    const long got = platform::read_some(tail_.fd, window_.data() + window_size_, wanted);
    window_size_ += static_cast<std::size_t>(std::max(got, 0L));
    if (got == 0) ended_ = true;
    if (got < 0) error_ = static_cast<int>(-got);
  }
  // A failed read is told once what came before it is used.
  return {window_.data(), window_size_};
}

void StreamWindows::release() {
  std::vector<char>().swap(window_);
  window_size_ = 0;
}

std::string StreamWindows::rest() const {
  std::string rest(held_.begin(), held_.end());
  return rest + tail_.carry;
}

}  // namespace matchcount
