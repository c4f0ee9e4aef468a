// Memory for long arrays of entries, grown in place where the system can.
#include "platform/memory.hpp"

#include <cstdint>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace matchcount::platform {

void Block::resize(std::size_t entries) {
  if (entries > SIZE_MAX / sizeof(std::int32_t)) throw std::bad_alloc();
  std::size_t bytes = entries * sizeof(std::int32_t);
#ifdef __linux__
  // Mapped directly and marked for transparent huge pages: a fault on a 4 KiB page costs
  // microseconds in a virtual machine, and one 2 MiB page replaces 512 of them. Whole huge pages
  // keep the mapping aligned for them, and mremap moves the pages instead of copying them.
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  if (bytes > SIZE_MAX - kHugePage) throw std::bad_alloc();
  if (bytes >= kHugePage) bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  if (bytes == 0) bytes = 1;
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

Block::~Block() {
  if (data_ == nullptr) return;
#ifdef __linux__
  munmap(data_, bytes_);
#else
  std::free(data_);
#endif
}

}  // namespace matchcount::platform
