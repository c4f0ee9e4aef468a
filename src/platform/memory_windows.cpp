// Memory for long arrays of entries, and for long buffers, on Windows.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/memory.hpp"

namespace matchcount::platform {
namespace {

#ifdef _WIN64
// A 64-bit process reserves address space for the most a block may hold, and commits it as the
// block grows, which then never moves: a long list copied to grow would need its old storage and
// its new at once. Reserving costs no memory.
constexpr bool kReserved = true;
constexpr std::size_t kMostBytes = std::size_t{16} << 30;
#else
// A 32-bit process has too little address space to reserve ahead: its blocks are reallocated.
constexpr bool kReserved = false;
constexpr std::size_t kMostBytes = SIZE_MAX;
#endif
constexpr std::size_t kPage = 4096;

std::size_t whole_pages(std::size_t bytes) {
  if (bytes > SIZE_MAX - kPage) throw std::bad_alloc();
  return bytes == 0 ? kPage : (bytes + kPage - 1) / kPage * kPage;
}

}  // namespace

void Block::resize(std::size_t entries) {
  if (entries > kMostBytes / sizeof(std::int32_t)) throw std::bad_alloc();
  if constexpr (kReserved) {
    const std::size_t bytes = whole_pages(entries * sizeof(std::int32_t));
    if (data_ == nullptr) {
      data_ = VirtualAlloc(nullptr, kMostBytes, MEM_RESERVE, PAGE_NOACCESS);
      if (data_ == nullptr) throw std::bad_alloc();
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
