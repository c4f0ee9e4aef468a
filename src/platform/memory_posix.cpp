// Memory for long arrays of entries, grown in place where the system can, and for long buffers,
// on POSIX systems: mapped, in huge pages while they come quickly, and moved by mremap on Linux,
// and reallocated elsewhere.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>

#include "platform/memory.hpp"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace matchcount::platform {
namespace {

#ifdef __linux__
// Mapped directly and marked for transparent huge pages: a fault on a 4 KiB page costs
// microseconds in a virtual machine, and one 2 MiB page replaces 512 of them. Whole huge pages
// keep the mapping aligned for them, and mremap moves the pages instead of copying them.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Whether huge pages come quickly, found by timing the faults of a few, and again once the
// answer is a quarter of a second old. Where the host of a virtual machine takes back the memory
// its guest frees, a huge page it must back again takes 7 to 9 ms, a hundred times one it kept
// and six times the 512 small pages that would replace it; a kernel compacting memory to make
// one can stall as long. The first huge pages a process gets are the few its CPU freed last, up
// to three on a machine of 15 CPUs, so four are timed.
class HugePageProbe {
 public:
  bool quick() {
    const std::scoped_lock lock(mutex_);
    if (chosen_ != PageSize::while_quick) return chosen_ == PageSize::huge;
    if (!probed_at_ || Clock::now() - *probed_at_ > kAnswerLasts) {
      quick_ = probe();
      probed_at_ = Clock::now();
    }
    return quick_;
  }
  void choose(PageSize size) {
    const std::scoped_lock lock(mutex_);
    chosen_ = size;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kProbed = 4;
  // A huge page the host kept takes 0.1 ms: one that takes longer costs more than small pages.
  static constexpr auto kSlow = std::chrono::milliseconds(1);
  static constexpr auto kAnswerLasts = std::chrono::milliseconds(250);

  static bool probe() {
    const std::size_t bytes = (kProbed + 1) * kHugePage;  // room to align them
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return false;
    char* first = static_cast<char*>(mapped) +
                  (kHugePage - reinterpret_cast<std::uintptr_t>(mapped) % kHugePage) % kHugePage;
    madvise(first, kProbed * kHugePage, MADV_HUGEPAGE);
    bool came_quickly = true;
    for (std::size_t page = 0; page < kProbed && came_quickly; ++page) {
      const auto start = Clock::now();
      *static_cast<volatile char*>(first + page * kHugePage) = 0;
      came_quickly = Clock::now() - start < kSlow;
    }
    // Given back at once, the pages are the next ones this CPU maps.
    munmap(mapped, bytes);
    return came_quickly;
  }

  std::mutex mutex_;
  PageSize chosen_ = PageSize::huge;
  std::optional<Clock::time_point> probed_at_;  // none until the first probe
  bool quick_ = false;
};

HugePageProbe& huge_pages() {
  static HugePageProbe probe;
  return probe;
}

// Marks a whole mapping, where it could hold a huge page, for huge pages or small ones: marking
// part of one would split it, and mremap moves a single mapping.
void advise_pages(void* mapped, std::size_t bytes) {
  if (bytes < kHugePage) return;
  // A hint that may be refused.
  madvise(mapped, bytes, huge_pages().quick() ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
}

// The race detector follows mmap and munmap but not mremap: pages moved to where another
// thread's block once lay would still look written by that thread. Under it, blocks are copied.
#if defined(__SANITIZE_THREAD__)
constexpr bool kCopyToGrow = true;
#elif defined(__has_feature)
constexpr bool kCopyToGrow = __has_feature(thread_sanitizer);
#else
constexpr bool kCopyToGrow = false;
#endif

std::size_t mapped_size(std::size_t bytes) {
  if (bytes > SIZE_MAX - kHugePage) throw std::bad_alloc();
  if (bytes >= kHugePage) return (bytes + kHugePage - 1) / kHugePage * kHugePage;
  return bytes == 0 ? 1 : bytes;
}

void* map(std::size_t bytes) {
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  advise_pages(mapped, bytes);
  return mapped;
}
#endif

void unmap([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes) {
  if (data == nullptr) return;
#ifdef __linux__
  munmap(data, bytes);
#else
  std::free(data);
#endif
}

}  // namespace

void choose_page_size([[maybe_unused]] PageSize size) {
#ifdef __linux__
  huge_pages().choose(size);
#endif
}

void Block::resize(std::size_t entries) {
  if (entries > SIZE_MAX / sizeof(std::int32_t)) throw std::bad_alloc();
#ifdef __linux__
  const std::size_t bytes = mapped_size(entries * sizeof(std::int32_t));
  void* grown = nullptr;
  if (data_ == nullptr || (bytes_ < kHugePage && bytes >= kHugePage) || kCopyToGrow) {
    // Small pages moved into a huge page's range would keep it in small pages: a block that
    // grows into huge pages is copied once to a mapping of its own.
    grown = map(bytes);
    if (data_ != nullptr) {
      std::memcpy(grown, data_, bytes_);
      unmap(data_, bytes_);
    }
  } else {
    // mremap's optional fifth argument is only for MREMAP_FIXED.
    grown = mremap(data_, bytes_, bytes, MREMAP_MAYMOVE);  // NOLINT(*-pro-type-vararg)
    if (grown == MAP_FAILED) throw std::bad_alloc();
    advise_pages(grown, bytes);  // pages already there keep their size
  }
#else
  const std::size_t bytes = entries * sizeof(std::int32_t);
  void* grown = std::realloc(data_, bytes == 0 ? 1 : bytes);
  if (grown == nullptr) throw std::bad_alloc();
#endif
  data_ = grown;
  bytes_ = bytes;
}

void Block::release_after([[maybe_unused]] std::size_t entries) {
#ifdef __linux__
  constexpr std::size_t kPage = 4096;
  const std::size_t kept = (entries * sizeof(std::int32_t) + kPage - 1) / kPage * kPage;
  // Only a hint: memory the system keeps is used no differently.
  if (kept < bytes_) madvise(static_cast<char*>(data_) + kept, bytes_ - kept, MADV_DONTNEED);
#endif
}

Block::~Block() { unmap(data_, bytes_); }

#ifdef __linux__
Pages::Pages(std::size_t bytes) : bytes_(mapped_size(bytes)), data_(map(bytes_)) {}
#else
Pages::Pages(std::size_t bytes) : bytes_(bytes == 0 ? 1 : bytes), data_(std::malloc(bytes_)) {
  if (data_ == nullptr) throw std::bad_alloc();
}
#endif

Pages::~Pages() { unmap(data_, bytes_); }

}  // namespace matchcount::platform
