// Memory for long arrays of entries, grown in place where the system can, and for long buffers,
// on POSIX systems: mapped in huge pages and moved by mremap on Linux, and reallocated elsewhere.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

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
  if (bytes >= kHugePage) madvise(mapped, bytes, MADV_HUGEPAGE);  // a hint that may be refused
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
    if (bytes >= kHugePage) madvise(grown, bytes, MADV_HUGEPAGE);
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
