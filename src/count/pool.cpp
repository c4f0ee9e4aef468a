// Storage for groups, handed out in chunks, and each thread's supply of them.
#include "count/pool.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <mutex>

namespace matchcount {
std::size_t Pool::chunk_for(std::size_t bytes, std::size_t streams) {
  using tuning::kChunkBookkeeping;
  const std::size_t share = std::min(bytes / 2, tuning::kMostUnfilled) / streams;
  // Every chunk also costs its bookkeeping: at this size, what all chunks cost in it is what their
  // part-filled last chunks would leave unused, half a chunk a stream.
  const auto balanced = static_cast<std::size_t>(std::sqrt(
      2.0 * kChunkBookkeeping * static_cast<double>(bytes) / static_cast<double>(streams)));
  // However long the list, its chunks' bookkeeping stays within kMostBookkeeping.
  const std::size_t fewest =
      std::bit_ceil(bytes / (tuning::kMostBookkeeping / kChunkBookkeeping) + 1);
  return std::clamp(std::max(std::bit_floor(std::max(share, balanced)), fewest), kCacheLine,
                    tuning::kLargestChunk);
}

std::span<std::byte> Pool::whole_chunks(std::byte* region, std::size_t bytes) const {
  // Chunks start on a cache line, so that each line of a group is one whole line in memory.
  const std::size_t skip =
      (kCacheLine - reinterpret_cast<std::uintptr_t>(region) % kCacheLine) % kCacheLine;
  if (bytes < skip + chunk_) return {};
  return {region + skip, (bytes - skip) / chunk_ * chunk_};
}

void Pool::add(void* region, std::size_t bytes) {
  const std::span<std::byte> chunks = whole_chunks(static_cast<std::byte*>(region), bytes);
  if (chunks.empty()) return;
  const std::lock_guard lock(mutex_);
  // Memory already touched goes before fresh memory, which is touched only once it runs out.
  if (current_fresh_ && next_ != end_) fresh_.emplace_back(next_, end_);
  if (current_fresh_) next_ = end_ = nullptr;
  given_.push_back(chunks);
}

void Pool::reserve(std::size_t bytes) {
  const std::size_t size = std::max(bytes, chunk_) + kCacheLine;
  // Short lists take memory from the heap, which a program that counts again and again reuses
  // without faulting in fresh pages; long ones are mapped, in huge pages where the system can.
  if (size < tuning::kMappedBlock) {
    auto block = std::make_unique_for_overwrite<std::byte[]>(size);
    const std::lock_guard lock(mutex_);
    fresh_.push_back(whole_chunks(block.get(), size));
    small_blocks_.push_back(std::move(block));
    return;
  }
  auto block = std::make_unique<platform::Block>((size + 3) / 4);
  const std::lock_guard lock(mutex_);
  fresh_.push_back(whole_chunks(reinterpret_cast<std::byte*>(block->data()), size));
  blocks_.push_back(std::move(block));
}

std::span<std::byte> Pool::take_run(std::size_t chunk) {
  {
    const std::lock_guard lock(mutex_);
    const auto room = [this] { return static_cast<std::size_t>(end_ - next_); };
    // A region's remainder shorter than the chunk is left unused.
    for (auto* regions : {&given_, &fresh_}) {
      if (room() >= chunk || regions->empty()) continue;
      next_ = regions->back().data();
      end_ = next_ + regions->back().size();
      current_fresh_ = regions == &fresh_;
      regions->pop_back();
    }
    if (room() >= chunk) {
      std::byte* const run = next_;
      next_ += std::min(tuning::kRun, room() / chunk) * chunk;
      return {run, next_};
    }
  }
  reserve(tuning::kOwnBlock);
  return take_run(chunk);
}

void Supply::expect(std::size_t bytes, std::size_t streams) {
  expected_left_ = bytes;
  streams_ = std::max<std::size_t>(streams, 1);
  chunk_ = pool_.chunk();
  shrink_below_ = streams_ * chunk_;
}

void Supply::shrink() {
  // Each stream's share of what is still expected, once that is less than a whole chunk: a
  // stream's chunks shrink about as often as it takes one, down to the smallest. A share covers
  // a chunk of its size for every stream, so it shrinks again once what is left does not.
  const std::size_t smallest = std::min(tuning::kSmallestChunk, pool_.chunk());
  chunk_ = std::clamp(std::bit_floor(expected_left_ / streams_), smallest, pool_.chunk());
  shrink_below_ = chunk_ > smallest ? streams_ * chunk_ : 0;
}

}  // namespace matchcount
