#include "matchcount.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <numeric>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

// Some standard libraries have no threads, such as MinGW-w64's with the win32 thread model; the
// build says which. Without them the work is done in turn on the one thread.
#ifndef MATCHCOUNT_THREADS
#define MATCHCOUNT_THREADS 1
#endif
#if MATCHCOUNT_THREADS
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#endif

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace matchcount {
namespace {

// Small enough to stay in cache beside the lists: 1 MiB made a million pairs 10% slower.
constexpr std::size_t kBufferSize = std::size_t{128} << 10;
// Bytes after the data: one that is never a digit, then room for short_number to look past it.
constexpr std::size_t kPadding = 16;
// Bytes of a token kept when the buffer is refilled in the middle of it, enough to show it.
constexpr std::size_t kKept = 64;
// Bytes of a bad token shown in a message before it is cut short.
constexpr std::size_t kShown = 40;
// Entries reserved before any is read: 2 MiB, one huge page, so that a length the input never
// backs costs little, and a long list starts in a huge page.
constexpr std::size_t kFirstReserve = std::size_t{1} << 19;

// Releases what malloc, calloc and realloc handed out.
struct Free {
  void operator()(void* block) const { std::free(block); }
};

// Memory for a list of entries, grown in place where the system can, keeping what it holds.
class Block {
 public:
  Block() = default;
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  Block(Block&&) = delete;
  Block& operator=(Block&&) = delete;
  ~Block() { release(); }

  [[nodiscard]] std::int32_t* data() const { return static_cast<std::int32_t*>(data_); }

  void resize(std::size_t entries) {
    if (entries > SIZE_MAX / sizeof(std::int32_t)) throw std::bad_alloc();
    std::size_t bytes = entries * sizeof(std::int32_t);
#ifdef __linux__
    // Mapped directly and marked for transparent huge pages: a fault on a 4 KiB page costs
    // microseconds in a virtual machine, and one 2 MiB page replaces 512 of them. Whole huge pages
    // keep the mapping aligned for them, and mremap moves the pages instead of copying them.
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (bytes > SIZE_MAX - kHugePage) throw std::bad_alloc();
    if (bytes >= kHugePage) bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* grown = MAP_FAILED;
    if (data_ == nullptr) {
      grown = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    } else {
      // mremap's optional fifth argument is only for MREMAP_FIXED.
      grown = mremap(data_, bytes_, bytes, MREMAP_MAYMOVE);  // NOLINT(*-pro-type-vararg)
    }
    if (grown == MAP_FAILED) throw std::bad_alloc();
    if (bytes >= kHugePage) madvise(grown, bytes, MADV_HUGEPAGE);  // a hint that may be refused
#else
    void* grown = std::realloc(data_, bytes);
    if (grown == nullptr) throw std::bad_alloc();
#endif
    data_ = grown;
    bytes_ = bytes;
  }

 private:
  void release() {
    if (data_ == nullptr) return;
#ifdef __linux__
    munmap(data_, bytes_);
#else
    std::free(data_);
#endif
  }

  void* data_ = nullptr;
  std::size_t bytes_ = 0;
};

// Lists shorter than this are counted on the reading thread.
constexpr std::size_t kParallel = std::size_t{1} << 16;

// Counting works on keys: a value's offset from the smallest entry of the first list, in the
// order of the values. Both lists are grouped by the high bits of their keys, and each pair of
// groups is then counted in a table indexed by the low bits, at most 2^kMostCountBits counters:
// 128 KiB, which stays in a core's L2 cache.
constexpr int kMostCountBits = 15;
// Grouping is a stable radix sort on digits at most this wide. A scatter to 1024 output streams
// costs about as much per value as one to 16, so a range of 2^25 is grouped in one pass.
constexpr int kDigitBits = 10;

struct KeyRange {
  std::uint32_t low = 0;
  std::uint32_t span = 0;  // the largest key
  [[nodiscard]] int bits() const { return static_cast<int>(std::bit_width(span)); }
  // Only as many group bits as leave at most kMostCountBits to count, so that a short list over a
  // wide range does not pay for a large index of groups.
  [[nodiscard]] int group_bits() const { return std::max(0, bits() - kMostCountBits); }
  [[nodiscard]] int count_bits() const { return bits() - group_bits(); }
  // Grouping passes: at least one, which drops the keys out of range.
  [[nodiscard]] int passes() const {
    return std::max(1, (group_bits() + kDigitBits - 1) / kDigitBits);
  }
  [[nodiscard]] std::uint32_t key(std::int32_t value) const {
    return (static_cast<std::uint32_t>(value) ^ 0x80000000U) - low;
  }
};

KeyRange key_range(const std::int32_t* values, std::size_t size) {
  const KeyRange whole;
  std::uint32_t low = UINT32_MAX;
  std::uint32_t high = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint32_t key = whole.key(values[i]);
    low = std::min(low, key);
    high = std::max(high, key);
  }
  return {low, high - low};
}

struct Groups {
  const std::int32_t* values = nullptr;
  std::vector<std::uint32_t> starts;  // group g is values[starts[g]] up to values[starts[g + 1]]
};

// Groups the values whose keys lie in range, stably, moving them between values and scratch, and
// drops the rest: those cannot pair with anything in the first list. The range comes by value, so
// that the stores below cannot alias it and its fields stay in registers.
Groups group(std::int32_t* values, std::int32_t* scratch, std::size_t size, const KeyRange range) {
  const int bits = range.group_bits();
  const int count_bits = range.count_bits();
  const std::size_t count = std::size_t{1} << bits;
  Groups groups{values, std::vector<std::uint32_t>(count + 1)};
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint32_t key = range.key(values[i]);
    if (key <= range.span) ++groups.starts[(key >> count_bits) + 1];
  }
  const int passes = range.passes();
  const int digit = (bits + passes - 1) / passes;
  const std::uint32_t mask = (1U << digit) - 1;
  std::int32_t* from = values;
  std::int32_t* to = scratch;
  for (int pass = 0; pass < passes; ++pass) {
    const int shift = count_bits + pass * digit;
    std::array<std::uint32_t, std::size_t{1} << kDigitBits> next{};
    for (std::size_t g = 0; g < count; ++g) {
      next[(g >> (pass * digit)) & mask] += groups.starts[g + 1];
    }
    std::uint32_t start = 0;
    for (std::uint32_t& place : next) start += std::exchange(place, start);
    for (std::size_t i = 0; i < size; ++i) {
      const std::int32_t value = from[i];
      const std::uint32_t key = range.key(value);
      if (key <= range.span) to[next[(key >> shift) & mask]++] = value;
    }
    std::swap(from, to);
    size = start;
  }
  std::partial_sum(groups.starts.begin(), groups.starts.end(), groups.starts.begin());
  groups.values = from;
  return groups;
}

// Counts the pairs in groups begin up to end. The second list comes in parts, grouped apart.
std::size_t count_common(const Groups& first, const std::array<Groups, 2>& second,
                         const KeyRange range, std::size_t begin, std::size_t end) {
  const std::uint32_t mask = (1U << range.count_bits()) - 1;
  // calloc hands out fresh zero pages, so a short list touches few of them.
  const std::unique_ptr<std::uint32_t, Free> table(static_cast<std::uint32_t*>(
      std::calloc(std::size_t{1} << range.count_bits(), sizeof(std::uint32_t))));
  if (!table) throw std::bad_alloc();
  std::uint32_t* unpaired = table.get();
  std::size_t common = 0;
  for (std::size_t g = begin; g < end; ++g) {
    for (std::uint32_t i = first.starts[g]; i < first.starts[g + 1]; ++i) {
      ++unpaired[range.key(first.values[i]) & mask];
    }
    for (const Groups& part : second) {
      for (std::uint32_t i = part.starts[g]; i < part.starts[g + 1]; ++i) {
        std::uint32_t& left = unpaired[range.key(part.values[i]) & mask];
        const bool pairs = left != 0;
        common += static_cast<std::size_t>(pairs);
        left -= static_cast<std::uint32_t>(pairs);
      }
    }
    for (std::uint32_t i = first.starts[g]; i < first.starts[g + 1]; ++i) {
      unpaired[range.key(first.values[i]) & mask] = 0;
    }
  }
  return common;
}

// Runs jobs in turn on a thread of its own, while the caller goes on with other work. The thread
// is started before there is work for it, as a new thread may wait a scheduler tick for a core.
// Without threads, each job runs at once on the caller's.
class Worker {
 public:
  explicit Worker([[maybe_unused]] bool wanted) {
#if MATCHCOUNT_THREADS
    if (!wanted) return;
    try {
      thread_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
    }
#endif
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  Worker(Worker&&) = delete;
  Worker& operator=(Worker&&) = delete;
  // Waits for the job that is running; those not yet started are no longer wanted.
  ~Worker() {
#if MATCHCOUNT_THREADS
    if (!thread_.joinable()) return;
    {
      const std::lock_guard lock(mutex_);
      jobs_.clear();
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
#endif
  }

  void run(std::function<void()> job) {
#if MATCHCOUNT_THREADS
    if (thread_.joinable()) {
      {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
      }
      changed_.notify_all();
      return;
    }
#endif
    job();
  }

  // Waits for the jobs given so far, and throws what the first that failed threw.
  void wait() {
#if MATCHCOUNT_THREADS
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
    if (failed_) std::rethrow_exception(std::exchange(failed_, nullptr));
#endif
  }

#if MATCHCOUNT_THREADS

 private:
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      const std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      // A job may rely on those before it, so once one has failed the rest are dropped.
      if (!failed_) {
        busy_ = true;
        lock.unlock();
        std::exception_ptr failed;
        try {
          job();
        } catch (...) {
          failed = std::current_exception();
        }
        lock.lock();
        busy_ = false;
        failed_ = failed;
      }
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::exception_ptr failed_;
  std::thread thread_;
#endif
};

long read_some(int fd, char* into, std::size_t size) {
#ifdef _WIN32
  return _read(fd, into, static_cast<unsigned>(size));
#else
  return ::read(fd, into, size);
#endif
}

long write_some(int fd, const char* from, std::size_t size) {
#ifdef _WIN32
  return _write(fd, from, static_cast<unsigned>(size));
#else
  return ::write(fd, from, size);
#endif
}

// Returns 0, or the errno of the write that failed.
int write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const long wrote = write_some(fd, text.data() + done, text.size() - done);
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

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// If text starts with one to eight digits followed by something else, stores their value and
// returns how many there are; otherwise returns 0. Looks at nine bytes, eight of them at once.
std::size_t short_number(const char* text, std::uint32_t& magnitude) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  std::uint64_t chunk = 0;
  std::memcpy(&chunk, text, sizeof chunk);
  const std::uint64_t values = chunk - 0x3030303030303030;
  // The top bit of each byte that is not a digit: below '0' wraps, above '9' overflows 0x7f.
  const std::uint64_t others = (values | (values + 0x7676767676767676)) & 0x8080808080808080;
  const int length = others != 0 ? std::countr_zero(others) / 8 : is_digit(text[8]) ? 0 : 8;
  if (length == 0) return 0;
  // Move the digits to the top, the leading bytes becoming leading zeros, and combine them in
  // pairs, fours and eights.
  std::uint64_t v = values << (8 * (8 - length));
  v = (v * 10 + (v >> 8)) & 0x00ff00ff00ff00ff;
  v = (v * 100 + (v >> 16)) & 0x0000ffff0000ffff;
  v = (v * 10000 + (v >> 32)) & 0xffffffff;
  magnitude = static_cast<std::uint32_t>(v);
  return static_cast<std::size_t>(length);
}

enum class Read { number, ended, not_integer, out_of_range, failed };

// Reads integers from a descriptor through a buffer. It asks the descriptor for more only when
// the token being read runs to the end of what it holds, so it never waits for input that lies
// beyond that token.
class Input {
 public:
  // The buffer is left uninitialized, so that a short input touches only the pages it uses.
  explicit Input(int fd) : fd_(fd), buffer_(new char[kBufferSize + kPadding]) {
    pos_ = end_ = token_ = buffer_.get();
    std::memset(end_, 0, kPadding);
  }

  // Reads numbers into values, at most room of them, for as long as each is an optional sign and
  // one to eight digits that end inside the buffer. Returns how many it read; next() reads
  // whatever stopped it. The position is kept in locals here, so that it stays in registers.
  std::size_t next_many(std::int32_t* values, std::size_t room) {
    char* pos = pos_;
    std::uint64_t lines = lines_;
    std::size_t count = 0;
    for (; count < room; ++count) {
      while (is_space(*pos)) {
        lines += static_cast<std::uint64_t>(*pos == '\n');
        ++pos;
      }
      const bool negative = *pos == '-';
      char* digits = pos + static_cast<int>(negative || *pos == '+');
      std::uint32_t magnitude = 0;
      const std::size_t length = short_number(digits, magnitude);
      if (length == 0 || digits + length == end_) break;
      pos = digits + length;
      values[count] = static_cast<std::int32_t>(negative ? 0 - magnitude : magnitude);
    }
    pos_ = pos;
    lines_ = lines;
    return count;
  }

  Read next(std::int32_t& value) {
    for (;;) {
      while (is_space(*pos_)) {
        lines_ += static_cast<std::uint64_t>(*pos_ == '\n');
        ++pos_;
      }
      if (pos_ != end_) break;
      token_ = pos_;
      if (!refill()) return error_ != 0 ? Read::failed : Read::ended;
    }
    token_ = pos_;
    token_line_ = lines_;
    if (next_many(&value, 1) == 1) return Read::number;
    const bool negative = *pos_ == '-';
    if (negative || *pos_ == '+') {
      ++pos_;
      if (pos_ == end_) refill();
    }
    if (!is_digit(*pos_)) return error_ != 0 ? Read::failed : Read::not_integer;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    std::uint64_t magnitude = 0;
    bool too_large = false;
    do {
      // The byte after the data is never a digit, so this stops at the end of the buffer.
      while (is_digit(*pos_)) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(*pos_ - '0');
        if (magnitude > limit) {
          too_large = true;
          magnitude = limit;
        }
        ++pos_;
      }
    } while (pos_ == end_ && refill());
    if (error_ != 0) return Read::failed;
    if (too_large) return Read::out_of_range;
    value = static_cast<std::int32_t>(negative ? 0 - magnitude : magnitude);
    return Read::number;
  }

  // The line on which the last token started, counted from 1.
  [[nodiscard]] std::uint64_t token_line() const { return token_line_; }

  [[nodiscard]] int error() const { return error_; }

  // The last token, quoted and escaped for a message: its sign and digits if it was a number,
  // otherwise everything up to the next whitespace. Reads on to find the end if need be.
  std::string token_text(bool number) {
    std::string text;
    if (number) {
      text.assign(token_, pos_);
    } else {
      pos_ = token_;
      while (text.size() <= kShown && !(pos_ == end_ && !refill()) && !is_space(*pos_)) {
        text += *pos_++;
      }
    }
    return quote(text);
  }

 private:
  static std::string quote(const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (std::size_t i = 0; i < std::min(text.size(), kShown); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte == '"' || byte == '\\') {
        quoted += '\\';
        quoted += static_cast<char>(byte);
      } else if (byte >= 0x20 && byte < 0x7f) {
        quoted += static_cast<char>(byte);
      } else {
        quoted += "\\x";
        quoted += hex[byte >> 4];
        quoted += hex[byte & 15];
      }
    }
    if (text.size() > kShown) quoted += "...";
    return quoted + '"';
  }

  // Reads more after the current token's start, keeping enough of the token to show it; false at
  // the end of the input or on a read error. Called only once every byte held has been used.
  bool refill() {
    if (ended_ || error_ != 0) return false;
    const std::size_t kept = std::min(static_cast<std::size_t>(end_ - token_), kKept);
    std::memmove(buffer_.get(), token_, kept);
    token_ = buffer_.get();
    pos_ = end_ = token_ + kept;
    for (;;) {
      const long got = read_some(fd_, end_, kBufferSize - kept);
      if (got > 0) {
        end_ += got;
        break;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        error_ = errno;
      } else {
        ended_ = true;
      }
      break;
    }
    std::memset(end_, 0, kPadding);
    return end_ != pos_;
  }

  int fd_;
  std::unique_ptr<char[]> buffer_;
  char* pos_;
  char* end_;
  char* token_;
  bool ended_ = false;
  int error_ = 0;
  std::uint64_t lines_ = 1;
  std::uint64_t token_line_ = 1;
};

std::string entries(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

// Why a read of the named item failed, or an empty string if it did not.
std::string problem(Input& input, Read result, const std::string& item) {
  switch (result) {
    case Read::number:
    case Read::ended:
      break;
    case Read::failed:
      return std::string("read error: ") + std::strerror(input.error());
    case Read::not_integer:
    case Read::out_of_range:
      return "line " + std::to_string(input.token_line()) + ": " + item + ": " +
             input.token_text(result == Read::out_of_range) +
             (result == Read::out_of_range ? " is out of range" : " is not an integer");
  }
  return {};
}

// The entries of one list, in storage that grows with what the input delivers, never past the
// length.
class List {
 public:
  explicit List(std::size_t length) : length_(length) {}

  [[nodiscard]] std::int32_t* data() const { return storage_.data(); }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::size_t length() const { return length_; }

  void push_back(std::int32_t value) {
    room();
    storage_.data()[size_++] = value;
  }

  // Room for more entries after the last, growing the storage if it is full; entries written
  // there belong to the list once added() is told how many.
  std::size_t room() {
    if (size_ == capacity_) grow();
    return capacity_ - size_;
  }
  [[nodiscard]] std::int32_t* end() const { return storage_.data() + size_; }
  void added(std::size_t count) { size_ += count; }

 private:
  void grow() {
    capacity_ = std::min(length_, std::max(kFirstReserve, 2 * capacity_));
    storage_.resize(capacity_);
  }

  Block storage_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t length_;
};

// Reads the entries of list numbered from first_entry, of a list of total entries.
std::string read_list(Input& input, const char* name, List& list, std::size_t first_entry,
                      std::size_t total) {
  while (list.size() < list.length()) {
    const std::size_t room = std::min(list.room(), list.length() - list.size());
    list.added(input.next_many(list.end(), room));
    if (list.size() == list.length()) break;
    // Whatever stopped next_many, one token at a time.
    const std::size_t index = first_entry + list.size();
    std::int32_t value = 0;
    const Read result = input.next(value);
    if (result == Read::ended) {
      return "input ended after " + std::to_string(index) + " of " + entries(total) + " of the " +
             name + " list";
    }
    if (result != Read::number) {
      return problem(input, result,
                     "entry " + std::to_string(index + 1) + " of the " + name + " list");
    }
    list.push_back(value);
  }
  return {};
}

std::string count_lists(Input& input, std::size_t& common) {
  std::int32_t length = 0;
  const Read result = input.next(length);
  if (result == Read::ended) return "input ended before the length";
  if (result != Read::number) return problem(input, result, "the length");
  if (length < 0) {
    return "line " + std::to_string(input.token_line()) +
           ": the length: " + input.token_text(true) + " is negative";
  }
  const auto size = static_cast<std::size_t>(length);
  // The worker groups each list as soon as it has been read, the second in two parts so that
  // most of it is grouped while the rest is read; then the worker and this thread share the
  // tally.
  const std::size_t front = size - size / 4;
  List first(size);
  std::array<List, 2> second{List(front), List(size - front)};
  const std::array<std::size_t, 2> first_entry{0, front};
  Block scratch;
  KeyRange range;
  Groups first_groups;
  std::array<Groups, 2> second_groups;
  // Of the first list's two buffers, the one its groups do not end in, which is then free.
  std::int32_t* free = nullptr;
  std::size_t low_common = 0;
  Worker worker(size >= kParallel);
  std::string failure = read_list(input, "first", first, 0, size);
  if (!failure.empty() || size == 0) return failure;
  worker.run([&] {
    scratch.resize(size);
    range = key_range(first.data(), size);
    first_groups = group(first.data(), scratch.data(), size, range);
    free = first_groups.values == first.data() ? scratch.data() : first.data();
  });
  for (std::size_t part = 0; part < second.size(); ++part) {
    failure = read_list(input, "second", second[part], first_entry[part], size);
    if (!failure.empty()) return failure;
    worker.run([&, part] {
      second_groups[part] =
          group(second[part].data(), free + first_entry[part], second[part].size(), range);
    });
  }
  worker.wait();
  // Each thread takes the groups of half the first list's entries: the range of keys need not
  // fill the groups, so half the groups could hold most of the entries.
  const std::vector<std::uint32_t>& starts = first_groups.starts;
  const auto middle = static_cast<std::size_t>(
      std::lower_bound(starts.begin(), starts.end(), starts.back() / 2) - starts.begin());
  worker.run([&] { low_common = count_common(first_groups, second_groups, range, 0, middle); });
  common = count_common(first_groups, second_groups, range, middle, starts.size() - 1);
  worker.wait();
  common += low_common;
  return {};
}

}  // namespace

int run(int input_fd, int output_fd, int error_fd) {
  std::string failure;
  try {
    Input input(input_fd);
    std::size_t common = 0;
    failure = count_lists(input, common);
    if (failure.empty()) {
      const int error = write_all(output_fd, std::to_string(common));
      if (error == 0) {
        std::int32_t closing = 0;
        input.next(closing);  // waits for the user's answer; whatever it is, the run is over
        return 0;
      }
      failure = std::string("write error: ") + std::strerror(error);
    }
  } catch (const std::bad_alloc&) {
    failure = "out of memory";
  }
  write_all(error_fd, "matchcount: " + failure + "\n");
  return 1;
}

}  // namespace matchcount
