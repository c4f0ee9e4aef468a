// Memory for long arrays of entries, and for long buffers, on Windows.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/memory.hpp"

namespace matchcount::platform {
namespace {

#ifdef _WIN64
// A 64-bit process reserves address space ahead and commits it as the block grows: first enough
// for any short list, then, moved once, for the most a block may hold, which a long list then
// grows in without moving, as a copy would need its old storage and its new at once. Reserving
// costs no memory, but the system keeps a record of each reserved page: under Wine a byte each,
// cleared when reserved, 4 MiB of fresh memory for 16 GiB.
constexpr bool kReserved = true;
constexpr std::size_t kFirstBytes = std::size_t{256} << 20;
constexpr std::size_t kMostBytes = std::size_t{16} << 30;
#else
// A 32-bit process has too little address space to reserve ahead: its blocks are reallocated.
constexpr bool kReserved = false;
constexpr std::size_t kFirstBytes = SIZE_MAX;
constexpr std::size_t kMostBytes = SIZE_MAX;
#endif
constexpr std::size_t kPage = 4096;

// Address space for this many bytes, committed as it is used.
void* reserve(std::size_t bytes) {
  void* const reserved = VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
  if (reserved == nullptr) throw std::bad_alloc();
  return reserved;
}

std::size_t whole_pages(std::size_t bytes) {
  if (bytes > SIZE_MAX - kPage) throw std::bad_alloc();
  return bytes == 0 ? kPage : (bytes + kPage - 1) / kPage * kPage;
}

}  // namespace

void Block::resize(std::size_t entries) {
  if (entries > kMostBytes / sizeof(std::int32_t)) throw std::bad_alloc();
  if constexpr (kReserved) {
    const std::size_t bytes = whole_pages(entries * sizeof(std::int32_t));
    // The block's reservation is kFirstBytes while it holds no more, kMostBytes after.
    if (data_ == nullptr) {
      data_ = reserve(bytes <= kFirstBytes ? kFirstBytes : kMostBytes);
    } else if (bytes_ <= kFirstBytes && bytes > kFirstBytes) {
      void* const moved = reserve(kMostBytes);
      if (VirtualAlloc(moved, bytes_, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
        VirtualFree(moved, 0, MEM_RELEASE);
        throw std::bad_alloc();
      }
      std::memcpy(moved, data_, bytes_);
      VirtualFree(data_, 0, MEM_RELEASE);
      data_ = moved;
    }
    // Pages committed already stay as they are.
    if (VirtualAlloc(data_, bytes, MEM_COMMIT, PAGE_READWRITE) == nullptr) throw std::bad_alloc();
    bytes_ = bytes;
  } else {
    const std::size_t bytes = entries * sizeof(std::int32_t);
    void* grown = std::realloc(data_, bytes == 0 ? 1 : bytes);
    if (grown == nullptr) throw std::bad_alloc();
    data_ = grown;
    bytes_ = bytes;
  }
}

void Block::release_after(std::size_t entries) {
  if constexpr (kReserved) {
    const std::size_t kept = whole_pages(entries * sizeof(std::int32_t));
    // Only a hint: the pages go back, and are committed again, zero, if the block grows.
    if (kept < bytes_) VirtualFree(static_cast<char*>(data_) + kept, bytes_ - kept, MEM_DECOMMIT);
  }
}

Block::~Block() {
  if (data_ == nullptr) return;
  if constexpr (kReserved) {
    VirtualFree(data_, 0, MEM_RELEASE);
  } else {
    std::free(data_);
  }
}

Pages::Pages(std::size_t bytes)
    : bytes_(whole_pages(bytes)),
      data_(VirtualAlloc(nullptr, bytes_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)) {
  if (data_ == nullptr) throw std::bad_alloc();
}

Pages::~Pages() {
  if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
}

}  // namespace matchcount::platform
