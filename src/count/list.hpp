// The entries of one list, in storage that grows with what the input delivers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

#include "platform/memory.hpp"
#include "tuning.hpp"

namespace matchcount {

// The length of a list that may hold as many entries as memory does.
inline constexpr std::size_t kAnyLength = SIZE_MAX / sizeof(std::int32_t);

// Holds up to its length in entries, and reserves room for them only as they arrive, so that a
// length the input never backs costs little.
class List {
 public:
  // Reserving `first` entries when the first arrives, then at least `second` in all once those
  // are full, then a quarter more at a time.
  explicit List(std::size_t length, std::size_t first = tuning::kFirstReserve,
                std::size_t second = 0)
      : first_(first), second_(second), length_(length) {}

  [[nodiscard]] std::int32_t* data() const { return storage_.data(); }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::size_t length() const { return length_; }
  [[nodiscard]] std::span<const std::int32_t> entries() const { return {data(), size_}; }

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
  // Storage for at least `entries` entries in all, grown as room() grows it.
  void reserve(std::size_t entries) {
    while (capacity_ < entries) {
      if (capacity_ == length_) throw std::bad_alloc();
      grow();
    }
  }
  // Appends the values after the last entry.
  void append(std::span<const std::int32_t> values) {
    reserve(size_ + values.size());
    std::copy(values.begin(), values.end(), end());
    size_ += values.size();
  }
  [[nodiscard]] std::int32_t* end() const { return storage_.data() + size_; }
  void added(std::size_t count) { size_ += count; }
  // Keeps the first `size` entries, and the storage of all.
  void keep(std::size_t size) { size_ = std::min(size, size_); }
  [[nodiscard]] std::size_t capacity() const { return capacity_; }
  // Gives back the memory of the room past the entries: the list has no room until it grows.
  void release_room() {
    storage_.release_after(size_);
    capacity_ = size_;
  }

 private:
  // By a quarter at a time, so that a long list reserves little address space it does not use:
  // the storage grows in place or moves its pages, never copying them.
  void grow() {
    const std::size_t more = capacity_ + std::max(first_, capacity_ / 4);
    capacity_ = std::min(length_, capacity_ == 0 ? first_ : std::max(more, second_));
    storage_.resize(capacity_);
  }

  platform::Block storage_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t first_;
  std::size_t second_;
  std::size_t length_;
};

}  // namespace matchcount
