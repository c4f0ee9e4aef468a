// Keys, and the grouping of values by the high bits of their keys.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "count/pool.hpp"
#include "threads/team.hpp"

namespace matchcount {

// Values are counted in a table indexed by the low bits of their keys: at most 2^kCountBits
// counters, which stay in a core's L2 cache.
constexpr int kCountBits = 15;
// The most bits one grouping pass tells groups apart by. A scatter to 1024 output streams costs
// about as much per value as one to 16.
constexpr int kGroupBits = 10;
static_assert(kGroupBits <= Supply::kStreamBits, "a supply tells every group's stream apart");
// Groups whose keys span at most this many bits keep each value as its key within the group, in
// 16 bits; wider ones keep the value itself.
constexpr int kNarrowBits = 16;

// A value's key is its offset from the smallest value of the first list, in the order of the
// values; keys past span cannot pair with anything there.
struct KeyRange {
  std::uint32_t low = 0;
  std::uint32_t span = 0;  // the largest key

  [[nodiscard]] std::uint32_t key(std::int32_t value) const {
    return (static_cast<std::uint32_t>(value) ^ 0x80000000U) - low;
  }
  [[nodiscard]] int bits() const { return static_cast<int>(std::bit_width(span)); }
  // Only as many group bits as leave at most kCountBits to count, so that a short list over a
  // wide range does not pay for a large index of groups. Groups whose keys span more than that
  // are split again, in cache, when they are counted.
  [[nodiscard]] int group_bits() const { return std::clamp(bits() - kCountBits, 0, kGroupBits); }
  // A key's group is key >> group_shift().
  [[nodiscard]] int group_shift() const { return bits() - group_bits(); }
  [[nodiscard]] std::size_t groups() const { return std::size_t{1} << group_bits(); }
  // Whether groups keep 16-bit keys rather than values.
  [[nodiscard]] bool narrow() const { return group_shift() <= kNarrowBits; }
  // The range of the keys of group g, which holds some, as a range of its own.
  [[nodiscard]] KeyRange within(std::size_t g) const {
    const auto base = static_cast<std::uint32_t>(g << group_shift());
    const std::uint32_t last = (std::uint32_t{1} << group_shift()) - 1;
    return {low + base, std::min(span - base, last)};
  }
};

// The range that covers both.
inline KeyRange joined(KeyRange one, KeyRange other) {
  const std::uint32_t low = std::min(one.low, other.low);
  const std::uint32_t high = std::max(one.low + one.span, other.low + other.span);
  return {low, high - low};
}

// The range of the keys of these values, the smallest at key 0: on this thread, or on a team.
KeyRange key_range(std::span<const std::int32_t> values);
KeyRange key_range(std::span<const std::int32_t> values, Team& team);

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

// Groupings this large or larger are written with streaming stores: the tally reads them back
// from memory anyway.
constexpr std::size_t kStreamBytes = std::size_t{4} << 20;

// Groups values as they come, on one thread, into a stream for each group, in chunks taken from
// pool; values whose keys lie outside range are dropped. Entry is std::uint16_t for a narrow
// range, and std::int32_t otherwise. Large groupings are written with streaming stores.
template <class Entry>
class Scatter {
 public:
  Scatter(KeyRange range, Pool& pool, bool streaming);
  Scatter(const Scatter&) = delete;
  Scatter& operator=(const Scatter&) = delete;
  Scatter(Scatter&& other) noexcept;
  Scatter& operator=(Scatter&& other) noexcept;
  ~Scatter();

  // About this many more values come, all told: the last chunks of the groups are then short.
  void expect(std::size_t values);
  void add(std::span<const std::int32_t> values);
  // The groups of every value added; nothing may be added after.
  Groups<Entry> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Groups the values whose keys lie in range, on the team's threads, into chunks taken from pool,
// and drops the rest: those cannot pair with anything in the first list. Returns the groups of
// each part, grouped apart. Entry is std::uint16_t for a narrow range, and std::int32_t
// otherwise.
template <class Entry>
std::vector<Groups<Entry>> group(std::span<const std::int32_t> values, KeyRange range, Pool& pool,
                                 Team& team);

// The same for values that fit in cache, into `into`, which it resizes, each group in one piece
// and each entry its key within the group, for a range whose groups span at most 2^16 keys.
Groups<std::uint16_t> group_in_cache(std::span<const std::span<const std::int32_t>> parts,
                                     KeyRange range, std::vector<std::uint16_t>& into);

}  // namespace matchcount
