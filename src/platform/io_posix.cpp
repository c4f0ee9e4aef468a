// Reading and writing the process's descriptors on POSIX systems.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/io.hpp"

namespace matchcount::platform {

// Opens, reads and writes descriptors with POSIX calls, and asks the system what kind of input one
// is. Calls that a signal interrupts are repeated, and other failures of opening or reading come
// back as negated errno values. read_some() moves the descriptor's own offset, which
// regular_file() reports, while read_at() takes its offset from the caller and leaves the
// descriptor's alone.
int open_input(const char* path) {
  for (;;) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);  // NOLINT(*-pro-type-vararg): no mode
    if (fd >= 0) return fd;
    if (errno != EINTR) return -errno;
  }
}

void close_input(int fd) { ::close(fd); }

long read_some(int fd, char* into, std::size_t size) {
  for (;;) {
    const long got = ::read(fd, into, size);
    if (got >= 0) return got;
    if (errno != EINTR) return -errno;
  }
}

std::size_t text_length(const char* /*bytes*/, std::size_t size) { return size; }

std::optional<FilePosition> regular_file(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  // Moving by 0 from the current place only asks for the offset, which is not 0 if part of the
  // file was read before.
  const off_t offset = lseek(fd, 0, SEEK_CUR);
  if (offset < 0 || offset > status.st_size) return std::nullopt;
  return FilePosition{static_cast<std::uint64_t>(offset),
                      static_cast<std::uint64_t>(status.st_size)};
}

long read_at(int fd, char* into, std::size_t size, std::uint64_t offset) {
  for (;;) {
    const long got = pread(fd, into, size, static_cast<off_t>(offset));
    if (got >= 0) return got;
    if (errno != EINTR) return -errno;
  }
}

bool is_stream(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

std::size_t bytes_waiting(int fd) {
  int waiting = 0;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the system's interface
  if (ioctl(fd, FIONREAD, &waiting) != 0 || waiting < 0) return 0;
  // The check for a negative count comes first because -1 would turn into the largest std::size_t
  // here.
  return static_cast<std::size_t>(waiting);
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
    const long wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && errno == EINTR) {
      // done is unchanged, so the same bytes are offered again.
      continue;
    } else {
      return wrote < 0 ? errno : EIO;
    }
  }
  return 0;
}

// The setting holds for the whole process. A write to a pipe without a reader then fails with
// EPIPE, which write_all() returns.
void ignore_broken_pipe() { static_cast<void>(std::signal(SIGPIPE, SIG_IGN)); }

}  // namespace matchcount::platform
