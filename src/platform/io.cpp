// Reading and writing the process's descriptors, the same way on every system.
#include "platform/io.hpp"

#include <cerrno>
#include <csignal>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace matchcount::platform {
namespace {

// Wraps the system's calls on descriptors, with the Windows or POSIX call chosen at compile time.
// Reads give a byte count or a negated errno, while write_all() gives 0 or a positive errno; both
// start again after an interruption by a signal. The queries about a descriptor answer with
// nothing, false or 0 where the system cannot tell.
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
    // Errno values are positive, so a negated one cannot be taken for a byte count or for the 0
    // that marks the end.
    if (errno != EINTR) return -errno;
  }
}

std::optional<FilePosition> regular_file([[maybe_unused]] int fd) {
#ifdef _WIN32
  return std::nullopt;
#else
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  const off_t offset = lseek(fd, 0, SEEK_CUR);
  // A descriptor can stand past the end of its file. Turning that away keeps offset at most size,
  // so size - offset cannot wrap around in unsigned arithmetic.
  if (offset < 0 || offset > status.st_size) return std::nullopt;
  return FilePosition{static_cast<std::uint64_t>(offset),
                      static_cast<std::uint64_t>(status.st_size)};
#endif
}

long read_at([[maybe_unused]] int fd, [[maybe_unused]] char* into,
             [[maybe_unused]] std::size_t size, [[maybe_unused]] std::uint64_t offset) {
#ifdef _WIN32
  return -EINVAL;
#else
  for (;;) {
    const long got = pread(fd, into, size, static_cast<off_t>(offset));
    if (got >= 0) return got;
    if (errno != EINTR) return -errno;
  }
#endif
}

bool is_stream([[maybe_unused]] int fd) {
#ifdef _WIN32
  return false;
#else
  struct stat status {};
  return fstat(fd, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
#endif
}

std::size_t bytes_waiting([[maybe_unused]] int fd) {
#ifdef _WIN32
  return 0;
#else
  int waiting = 0;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the system's interface
  if (ioctl(fd, FIONREAD, &waiting) != 0 || waiting < 0) return 0;
  return static_cast<std::size_t>(waiting);
#endif
}

void widen_pipe([[maybe_unused]] int fd) {
#ifdef F_SETPIPE_SZ
  // 1 MiB, the most an unprivileged process may ask for by default.
  fcntl(fd, F_SETPIPE_SZ, 1 << 20);  // NOLINT(cppcoreguidelines-pro-type-vararg)
#endif
}

int write_all(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const long wrote = write_once(fd, text.data() + done, text.size() - done);
    if (wrote > 0) {
      // A write may take only part of the text: if 4 of 10 bytes go out, done becomes 4 and the
      // next call offers the 6 bytes from there.
      done += static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && errno == EINTR) {
      continue;
    } else {
      // A write that returns 0 sets no errno, so EIO is reported for it; trying again could loop
      // forever without progress.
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
