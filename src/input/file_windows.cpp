// A regular file's windows: each cut into a part for every thread by the thread's pace, and read
// at known offsets.
#include "input/file_windows.hpp"

#include <algorithm>
#include <utility>

namespace matchcount {

FileWindows::FileWindows(ReadAt read_at, std::uint64_t from, std::uint64_t end, unsigned parts)
    : read_at_(std::move(read_at)),
      from_(from),
      end_(end),
      at_(from),
      parts_(parts),
      paces_(parts) {}

std::uint64_t FileWindows::open(std::uint64_t bytes, std::uint64_t /*reach*/) {
  // Every part at least a byte, so that a part is never empty before the file's end.
  const std::uint64_t length = std::min(end_ - at_, std::max<std::uint64_t>(parts_, bytes));
  cuts_ = paces_.cut(at_, length);
  at_ += length;
  return length;
}

std::uint64_t FileWindows::aim(unsigned p, PartSource& part) {
  part.aim(read_at_, cuts_[p], cuts_[p + 1], cuts_[p] == from_);
  return cuts_[p + 1] - cuts_[p];
}

void FileWindows::took(std::span<const Duration> done) { paces_.took(cuts_, done); }

std::vector<std::uint64_t> FileWindows::shares(std::uint64_t items) const {
  return paces_.cut(0, items);
}

}  // namespace matchcount
