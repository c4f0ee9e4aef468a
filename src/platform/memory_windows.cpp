// Memory for long arrays of entries, and for long buffers, on Windows.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "platform/memory.hpp"

namespace matchcount::platform {
namespace {

#ifdef _WIN64
// A 64-bit process reserves address space ahead and commits it as the block grows: first enough
// for any short list, then, moved once, for the most a block may hold, which a long list then
// grows in without moving. Reserving costs no memory, but the system keeps a record of each
// reserved page: under Wine a byte each, cleared when reserved, 4 MiB of fresh memory for 16 GiB.
constexpr std::size_t kFirstBytes = std::size_t{256} << 20;
constexpr std::size_t kMostBytes = std::size_t{16} << 30;
#else
// A 32-bit process has too little address space to reserve for the most a block may hold: it
// reserves twice what a block needs, at least 64 MiB and at most 256 MiB more, and moves the
// block when it outgrows that. Each move copies the block into fresh pages, each a fault. The C
// runtime's realloc moves blocks too, but under Wine it copies a byte at a time: growing a block
// to 64 MiB by a quarter at a time took 427 ms, where memcpy copies 64 MiB in 7.
constexpr std::size_t kLeastAhead = std::size_t{64} << 20;
constexpr std::size_t kMostAhead = std::size_t{256} << 20;
constexpr std::size_t kMostBytes = SIZE_MAX;
#endif
constexpr std::size_t kPage = 4096;
// Reservations start on multiples of this.
constexpr std::size_t kGranule = std::size_t{64} << 10;

// Address space for this many bytes, committed as it is used, or nullptr.
void* try_reserve(std::size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
}

void commit(void* data, std::size_t bytes) {
  // Pages committed already stay as they are.
  if (VirtualAlloc(data, bytes, MEM_COMMIT, PAGE_READWRITE) == nullptr) throw std::bad_alloc();
}

std::size_t rounded_up(std::size_t bytes, std::size_t unit) {
  if (bytes > SIZE_MAX - unit) throw std::bad_alloc();
  return bytes == 0 ? unit : (bytes + unit - 1) / unit * unit;
}

// Reserves room for a block of this many bytes to grow in, and says how much it reserved.
std::pair<void*, std::size_t> reserve_for(std::size_t bytes) {
#ifdef _WIN64
  const std::size_t reserved = bytes <= kFirstBytes ? kFirstBytes : kMostBytes;
  void* const data = try_reserve(reserved);
#else
  std::size_t reserved = 0;
  void* data = nullptr;
  if (bytes <= SIZE_MAX / 2) {
    reserved = rounded_up(bytes + std::clamp(bytes, kLeastAhead, kMostAhead), kGranule);
    data = try_reserve(reserved);
  }
  if (data == nullptr) {
    // Address space runs short: only what the block needs.
    reserved = rounded_up(bytes, kGranule);
    data = try_reserve(reserved);
  }
#endif
  if (data == nullptr) throw std::bad_alloc();
  return {data, reserved};
}

}  // namespace

// Blocks are in small pages: large ones need a privilege that users are not given.
void choose_page_size(PageSize /*size*/) {}

void Block::resize(std::size_t entries) {
  if (entries > kMostBytes / sizeof(std::int32_t)) throw std::bad_alloc();
  const std::size_t bytes = rounded_up(entries * sizeof(std::int32_t), kPage);
  if (bytes > reserved_) {
    // Moved to a reservation of its own, as a copy needs its old storage and its new at once.
    const auto [moved, reserved] = reserve_for(bytes);
    try {
      commit(moved, bytes);
    } catch (const std::bad_alloc&) {
      VirtualFree(moved, 0, MEM_RELEASE);
      throw;
    }
    if (data_ != nullptr) {
      std::memcpy(moved, data_, bytes_);
      VirtualFree(data_, 0, MEM_RELEASE);
    }
    data_ = moved;
    reserved_ = reserved;
  } else {
    commit(data_, bytes);
  }
  bytes_ = bytes;
}

void Block::release_after(std::size_t entries) {
  const std::size_t kept = rounded_up(entries * sizeof(std::int32_t), kPage);
  // The pages go back, and are committed again, zero, if the block grows.
  if (kept < bytes_) {
    VirtualFree(static_cast<char*>(data_) + kept, bytes_ - kept, MEM_DECOMMIT);
    bytes_ = kept;
  }
}

Block::~Block() {
  if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
}

Pages::Pages(std::size_t bytes)
    : bytes_(rounded_up(bytes, kPage)),
      data_(VirtualAlloc(nullptr, bytes_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)) {
  if (data_ == nullptr) throw std::bad_alloc();
}

Pages::~Pages() {
  if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
}

}  // namespace matchcount::platform
