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
  window_.assign(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(from_held));
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(from_held));
  while (window_.size() < bytes && held_.empty() && !ended_ && error_ == 0) {
    const std::size_t waiting = platform::bytes_waiting(tail_.fd);
    if (!window_.empty() && waiting == 0) break;
    const std::size_t wanted = std::min(bytes - window_.size(), std::max(waiting, kLeastRead));
    const std::size_t had = window_.size();
    window_.resize(had + wanted);
    const long got = platform::read_some(tail_.fd, window_.data() + had, wanted);
    window_.resize(had + static_cast<std::size_t>(std::max(got, 0L)));
    if (got == 0) ended_ = true;
    if (got < 0) error_ = static_cast<int>(-got);
  }
  // A failed read is told once what came before it is used.
  if (!window_.empty()) return window_;
  return {};
}

std::string StreamWindows::rest() const {
  std::string rest(held_.begin(), held_.end());
  return rest + tail_.carry;
}

}  // namespace matchcount
