// The grouping of values by the high bits of their keys.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "count/keys.hpp"
#include "count/outside.hpp"
#include "count/pool.hpp"
#include "platform/cache_lines.hpp"
#include "threads/team.hpp"
#include "tuning.hpp"

namespace matchcount {

// Entries by group, each group in pieces: an entry is a 16-bit key within its group, or a
// value. Held as one list of pieces in order of their groups, so that grouping a short list
// costs few allocations however many groups there are.
template <class T>
struct Groups {
  using Entry = T;
  using Piece = std::span<const Entry>;

  std::vector<Piece> pieces;
  std::vector<std::size_t>
      starts;  // group g's pieces are pieces[starts[g]] to pieces[starts[g + 1]]
  std::vector<std::size_t> sizes;  // group g's entries

  [[nodiscard]] std::size_t count() const { return sizes.size(); }
  [[nodiscard]] std::span<const Piece> group(std::size_t g) const {
    return {pieces.data() + starts[g], pieces.data() + starts[g + 1]};
  }
};

static_assert(tuning::kGroupBits <= Supply::kStreamBits,
              "a supply tells every group's stream apart");

// Where a scatter gathers a group's entries before they go out, aligned to its size so that the
// address of its next entry tells when it is full.
template <class Entry>
struct alignas(tuning::kBufferBytes) Buffer {
  static constexpr std::size_t kEntries = tuning::kBufferBytes / sizeof(Entry);
  std::array<Entry, kEntries> entries;
};
static_assert(tuning::kBufferBytes % kCacheLine == 0, "a buffer is whole cache lines");

// The buffers of a scatter for each group on each of `parts` threads, made once and kept from one
// list to the next: made afresh for every scatter, they were large enough that each thread's
// took memory from the system and gave it back, and the team waited on the mapping each time.
template <class Entry>
class Buffers {
 public:
  Buffers(KeyRange range, unsigned parts)
      : groups_(range.groups()),
        parts_(parts),
        buffers_(std::make_unique_for_overwrite<Buffer<Entry>[]>(groups_ * parts)) {}

  [[nodiscard]] unsigned parts() const { return parts_; }
  // Part `part`'s buffers, one for each group.
  [[nodiscard]] std::span<Buffer<Entry>> of(unsigned part) {
    return {buffers_.get() + part * groups_, groups_};
  }

 private:
  std::size_t groups_;
  unsigned parts_;
  std::unique_ptr<Buffer<Entry>[]> buffers_;
};

// Groups values as they come, on one thread, into a stream for each group, in chunks taken from
// pool; values whose keys lie outside range are dropped. Entry is std::uint16_t for a narrow
// range, and std::int32_t otherwise. Large groupings are written with streaming stores.
template <class Entry>
class Scatter {
 public:
  // Gathers each group's entries in its buffer of those given, one for each of range's groups,
  // which no other scatter uses while this one does.
  Scatter(KeyRange range, Pool& pool, bool streaming, std::span<Buffer<Entry>> buffers);
  Scatter(const Scatter&) = delete;
  Scatter& operator=(const Scatter&) = delete;
  Scatter(Scatter&& other) noexcept;
  Scatter& operator=(Scatter&& other) noexcept;
  ~Scatter();

  // About this many more values come, all told: the last chunks of the groups are then short.
  void expect(std::size_t values);
  // Each group's entries go first to its room here, whole cache lines, before any chunk of its
  // own: another list's room(), on the same range. Only before the first add().
  void start_in(std::vector<std::span<Entry>> room);
  // Values outside the range are kept in kept_outside() rather than dropped, or where `of` is
  // given, those among its values are counted there. Only before the first add().
  void keep_outside(const OutsideValues* of);
  // Returns how many of the values lay outside the range, and were dropped or kept.
  std::size_t add(std::span<const std::int32_t> values);
  // What was kept of the values outside the range.
  [[nodiscard]] Outside& kept_outside();
  // The groups of every value added; nothing may be added after.
  Groups<Entry> finish();
  // Once finished, the whole cache lines that each group left unused at the end of its last
  // chunk: a stream whose values stop early leaves most of a chunk there.
  [[nodiscard]] std::vector<std::span<Entry>> room() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Groups the values whose keys lie in range, on the team's threads, into chunks taken from pool,
// and drops the rest, or keeps them in `outside` if given, as a scatter does for its `of`.
// Returns the groups of each part, grouped apart. Entry is std::uint16_t for a narrow range, and
// std::int32_t otherwise.
template <class Entry>
std::vector<Groups<Entry>> group(std::span<const std::int32_t> values, KeyRange range, Pool& pool,
                                 Team& team, Buffers<Entry>& buffers, Outside* outside = nullptr);

// The same for values that fit in cache, into `into`, which it resizes, each group in one piece
// and each entry its key within the group, for a range whose groups span at most 2^16 keys.
Groups<std::uint16_t> group_in_cache(std::span<const std::span<const std::int32_t>> parts,
                                     KeyRange range, std::vector<std::uint16_t>& into);

}  // namespace matchcount
