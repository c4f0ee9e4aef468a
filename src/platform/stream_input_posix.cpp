// Reading a pipe without keeping its writer waiting: its pages are moved into a pipe of our own,
// and copied out of that.
#include <cerrno>

#include "platform/io.hpp"
#include "platform/stream_input.hpp"

#ifdef __linux__
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#endif

namespace matchcount::platform {

StreamInput::StreamInput(int fd) : fd_(fd) {
#ifdef __linux__
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) return;
  std::array<int, 2> ends{};
  if (pipe2(ends.data(), O_CLOEXEC) != 0) return;
  relay_out_ = ends[0];
  relay_in_ = ends[1];
  // As large as the pipe read from, so that a read moves as much; a refusal only means that
  // reads move less at a time.
  widen_pipe(relay_in_);
#endif
}

StreamInput::~StreamInput() { close_relay(); }

void StreamInput::close_relay() {
#ifdef __linux__
  if (relay_in_ >= 0) {
    close(relay_in_);
    close(relay_out_);
  }
#endif
  relay_in_ = relay_out_ = -1;
}

long StreamInput::read_some(char* into, std::size_t size) {
#ifdef __linux__
  if (relay_in_ >= 0) {
    long moved = 0;
    int error = 0;
    do {
      moved = splice(fd_, nullptr, relay_in_, nullptr, size, SPLICE_F_MOVE);
      error = moved < 0 ? errno : 0;
    } while (error == EINTR);
    if (error == EINVAL) {
      // A pipe whose bytes cannot be moved: read directly.
      close_relay();
    } else if (moved <= 0) {
      return moved < 0 ? -error : 0;
    } else {
      // All that was moved is copied out at once: the relay is empty again at every read, so a
      // move never waits for room in it.
      auto done = std::size_t{0};
      while (done < static_cast<std::size_t>(moved)) {
        const long got =
            platform::read_some(relay_out_, into + done, static_cast<std::size_t>(moved) - done);
        if (got <= 0) return got < 0 ? got : -EIO;
        done += static_cast<std::size_t>(got);
      }
      return moved;
    }
  }
#endif
  return platform::read_some(fd_, into, size);
}

}  // namespace matchcount::platform
