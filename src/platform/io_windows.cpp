// Reading and writing the process's descriptors on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <winternl.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/io.hpp"

// ntdll's read, which ReadFile wraps; the SDK declares it for drivers only.
extern "C" NTSTATUS NTAPI NtReadFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc,
                                     PVOID apc_context, PIO_STATUS_BLOCK done, PVOID buffer,
                                     ULONG length, PLARGE_INTEGER offset, PULONG key);

namespace matchcount::platform {
namespace {

// Reads take at most this many bytes at once, which a DWORD holds.
constexpr std::size_t kMostRead = std::size_t{1} << 30;
constexpr char kCtrlZ = '\x1a';
// ntstatus.h's STATUS_END_OF_FILE, which windows.h leaves out.
constexpr auto kEndOfFile = static_cast<NTSTATUS>(0xC0000011L);

// The C runtime gives a descriptor's handle as an integer.
HANDLE handle_of(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));  // NOLINT(performance-no-int-to-ptr)
}

// The errno that the C runtime's reads give for a Win32 error, so that messages say what they
// said when it read standard input itself.
int read_errno(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    default:
      return EINVAL;
  }
}

// Whether a descriptor's input has ended at a Ctrl-Z: text mode reads nothing after one, so a
// pipe that holds more is never read again, nor waited for.
std::atomic<bool>& ended_at_ctrl_z(int fd) {
  static std::array<std::atomic<bool>, 8> ended{};
  static std::atomic<bool> others{false};
  return fd >= 0 && static_cast<std::size_t>(fd) < ended.size()
             ? ended[static_cast<std::size_t>(fd)]
             : others;
}

}  // namespace

int open_input(const char* path) {
  const int fd = _open(path, _O_RDONLY | _O_BINARY);  // NOLINT(*-pro-type-vararg): no mode
  if (fd < 0) return -errno;
  ended_at_ctrl_z(fd) = false;
  return fd;
}

void close_input(int fd) { _close(fd); }

long read_some(int fd, char* into, std::size_t size) {
  std::atomic<bool>& ended = ended_at_ctrl_z(fd);
  if (ended) return 0;
  auto* const handle = handle_of(fd);
  // A console is read as the C runtime reads it, in text mode, with the line editing and the
  // Ctrl-Z of the console's own.
  if (GetFileType(handle) == FILE_TYPE_CHAR) {
    for (;;) {
      const int got = _read(fd, into, static_cast<unsigned>(std::min(size, kMostRead)));
      if (got >= 0) return got;
      if (errno != EINTR) return -errno;
    }
  }
  DWORD got = 0;
  if (ReadFile(handle, into, static_cast<DWORD>(std::min(size, kMostRead)), &got, nullptr) == 0) {
    const DWORD error = GetLastError();
    // A pipe whose writer has gone is at its end.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    return -read_errno(error);
  }
  const std::size_t text = text_length(into, got);
  if (text < got) ended = true;
  return static_cast<long>(text);
}

std::size_t text_length(const char* bytes, std::size_t size) {
  // Every byte read passes through here, and Wine's C runtime runs memchr a byte at a time.
#if defined(__SSE2__)
  // Sixty-four bytes at a time in four vectors; in two 32-bit words at a time, the search took a
  // seventh of a 32-bit build's time. The last stretch, and the one that holds the Ctrl-Z, a
  // byte at a time.
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  const auto* const vectors = reinterpret_cast<const __m128i*>(bytes);
  std::size_t at = 0;
  for (; at + 64 <= size; at += 64) {
    const __m128i* const block = vectors + at / 16;
    __m128i any = _mm_cmpeq_epi8(_mm_loadu_si128(block), ctrl_z);
    any = _mm_or_si128(any, _mm_cmpeq_epi8(_mm_loadu_si128(block + 1), ctrl_z));
    any = _mm_or_si128(any, _mm_cmpeq_epi8(_mm_loadu_si128(block + 2), ctrl_z));
    any = _mm_or_si128(any, _mm_cmpeq_epi8(_mm_loadu_si128(block + 3), ctrl_z));
    if (_mm_movemask_epi8(any) != 0) break;
  }
  for (; at < size; ++at) {
    if (bytes[at] == kCtrlZ) return at;
  }
  return size;
#else
  const void* const found = std::memchr(bytes, kCtrlZ, size);
  return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes)
                          : size;
#endif
}

std::optional<FilePosition> regular_file(int fd) {
  auto* const handle = handle_of(fd);
  // Past a Ctrl-Z read already, the input has ended, however long the file is.
  if (ended_at_ctrl_z(fd) || GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  // Reads at offsets on several threads at once need reads that are done when they return.
  IO_STATUS_BLOCK asked{};
  FILE_MODE_INFORMATION mode{};
  if (NtQueryInformationFile(handle, &asked, &mode, sizeof mode, FileModeInformation) < 0 ||
      (mode.Mode & (FILE_SYNCHRONOUS_IO_ALERT | FILE_SYNCHRONOUS_IO_NONALERT)) == 0) {
    return std::nullopt;
  }
  LARGE_INTEGER size{};
  LARGE_INTEGER offset{};
  if (GetFileSizeEx(handle, &size) == 0 ||
      SetFilePointerEx(handle, LARGE_INTEGER{}, &offset, FILE_CURRENT) == 0 ||
      offset.QuadPart > size.QuadPart) {
    return std::nullopt;
  }
  return FilePosition{static_cast<std::uint64_t>(offset.QuadPart),
                      static_cast<std::uint64_t>(size.QuadPart)};
}

long read_at(int fd, char* into, std::size_t size, std::uint64_t offset) {
  // ReadFile with an offset names its OVERLAPPED as the value for a completion port, and Wine
  // asks its server for each such read whether the handle has one: a round trip each read.
  auto* const handle = handle_of(fd);
  IO_STATUS_BLOCK done{};
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  NTSTATUS status = NtReadFile(handle, nullptr, nullptr, nullptr, &done, into,
                               static_cast<ULONG>(std::min(size, kMostRead)), &at, nullptr);
  // Only a handle opened for overlapped reads, which regular_file() turns away, returns before
  // its read is done; the read would still write to `done` and `into`.
  if (status == static_cast<NTSTATUS>(STATUS_PENDING)) {
    WaitForSingleObject(handle, INFINITE);
    status = done.Status;  // NOLINT(*-pro-type-union-access)
  }
  if (status == kEndOfFile) return 0;
  if (status < 0) return -read_errno(RtlNtStatusToDosError(status));
  return static_cast<long>(done.Information);
}

bool is_stream(int fd) { return GetFileType(handle_of(fd)) == FILE_TYPE_PIPE; }

std::size_t bytes_waiting(int fd) {
  DWORD waiting = 0;
  if (ended_at_ctrl_z(fd) ||
      PeekNamedPipe(handle_of(fd), nullptr, 0, nullptr, &waiting, nullptr) == 0) {
    return 0;
  }
  return waiting;
}

void widen_pipe(int /*fd*/) {}

int write_all(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const int wrote = _write(fd, text.data() + done,
                             static_cast<unsigned>(std::min(text.size() - done, kMostRead)));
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

// Windows has no SIGPIPE: a write to a reader that has gone fails as any other.
void ignore_broken_pipe() {}

}  // namespace matchcount::platform
