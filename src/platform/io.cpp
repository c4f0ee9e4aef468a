// Reading and writing the process's descriptors, the same way on every system.
#include "platform/io.hpp"

#include <cerrno>
#include <csignal>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace matchcount::platform {
namespace {

long read_once(int fd, char* into, std::size_t size) {
#ifdef _WIN32
  return _read(fd, into, static_cast<unsigned>(size));
#else
  return ::read(fd, into, size);
#endif
}

long write_once(int fd, const char* from, std::size_t size) {
#ifdef _WIN32
  return _write(fd, from, static_cast<unsigned>(size));
#else
  return ::write(fd, from, size);
#endif
}

}  // namespace

long read_some(int fd, char* into, std::size_t size) {
  for (;;) {
    const long got = read_once(fd, into, size);
    if (got >= 0) return got;
    if (errno != EINTR) return -errno;
  }
}

int write_all(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const long wrote = write_once(fd, text.data() + done, text.size() - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && errno == EINTR) {
      continue;
    } else {
      return wrote < 0 ? errno : EIO;
    }
  }
  return 0;
}

void ignore_broken_pipe() {
#ifdef SIGPIPE
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
#endif
}

}  // namespace matchcount::platform
