// The grouping of values by the high bits of their keys.
#include "count/grouping.hpp"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

#include "platform/cache_lines.hpp"
#include "platform/streaming_stores.hpp"
#include "tuning.hpp"

namespace matchcount {
namespace {

// Where one group's entries go: the free entries of its last chunk.
template <class Entry>
struct Place {
  Entry* next = nullptr;
  Entry* end = nullptr;
};

// Writes count entries to the group's chunks, taking a new chunk whenever the last is full.
// Chunks and the room given are whole cache lines, aligned, and only a group's last write may
// end in a part line, so where the grouping streams every write but that one goes straight to
// memory. Kept out of the scatter's loop, which runs a quarter slower with it inlined.
template <class Entry>
[[gnu::noinline]] void put(std::size_t g, Place<Entry>& place, Supply& supply, const Entry* from,
                           std::size_t count) {
  constexpr std::size_t kLineEntries = kCacheLine / sizeof(Entry);
  while (count != 0) {
    if (place.next == place.end) {
      const std::span<std::byte> chunk = supply.take(g);
      place.next = reinterpret_cast<Entry*>(chunk.data());
      place.end = place.next + chunk.size() / sizeof(Entry);
    }
    const std::size_t written = std::min(count, static_cast<std::size_t>(place.end - place.next));
    if (supply.streaming() && written % kLineEntries == 0) {
      for (std::size_t line = 0; line < written; line += kLineEntries) {
        platform::write_line(place.next + line, from + line);
      }
    } else {
      std::memcpy(place.next, from, written * sizeof(Entry));
    }
    place.next += written;
    from += written;
    count -= written;
  }
}

// The groups that the room given and the chunks were filled with, each group's room first and
// then its chunks in the order taken.
template <class Entry>
Groups<Entry> pieces(const std::vector<Place<Entry>>& places,
                     const std::vector<std::span<Entry>>& room, const Supply& supply) {
  Groups<Entry> groups;
  groups.starts.assign(places.size() + 1, 0);
  groups.sizes.assign(places.size(), 0);
  std::size_t chunks = 0;
  supply.each_taken([&](std::size_t g, std::span<std::byte>) {
    ++groups.starts[g + 1];
    ++chunks;
  });
  // A group's room is full once it has taken a chunk, and holds all its entries otherwise.
  std::vector<std::span<const Entry>> in_room(room.size());
  for (std::size_t g = 0; g < room.size(); ++g) {
    const std::size_t size = groups.starts[g + 1] != 0
                                 ? room[g].size()
                                 : static_cast<std::size_t>(places[g].next - room[g].data());
    if (size == 0) continue;
    in_room[g] = room[g].first(size);
    ++groups.starts[g + 1];
    ++chunks;
  }
  std::partial_sum(groups.starts.begin(), groups.starts.end(), groups.starts.begin());
  groups.pieces.resize(chunks);
  std::vector<std::size_t> at(groups.starts.begin(), groups.starts.end() - 1);
  for (std::size_t g = 0; g < in_room.size(); ++g) {
    if (in_room[g].empty()) continue;
    groups.pieces[at[g]++] = in_room[g];
    groups.sizes[g] += in_room[g].size();
  }
  supply.each_taken([&](std::size_t g, std::span<std::byte> chunk) {
    // Every chunk of a group is full but its last, which ends where its place has got to.
    const Place<Entry>& place = places[g];
    const auto* const first = reinterpret_cast<const Entry*>(chunk.data());
    const std::size_t full = chunk.size() / sizeof(Entry);
    const std::size_t size =
        first + full == place.end ? static_cast<std::size_t>(place.next - first) : full;
    groups.pieces[at[g]++] = {first, size};
    groups.sizes[g] += size;
  });
  return groups;
}

}  // namespace

// Each group collects its entries in a buffer of its own, and a full buffer goes out in one
// write: scattered one at a time, each entry would cost a cache miss on a line that is only
// partly written. A buffer of a few cache lines shares the cost of each write, a branch that
// the predictor cannot foresee and a call, among more entries.
template <class Entry>
struct Scatter<Entry>::State {
  State(KeyRange range, Pool& pool, bool streaming, std::span<Buffer<Entry>> buffers)
      : range(range),
        supply(pool, streaming),
        places(range.groups()),
        buffers(buffers.first(range.groups())),
        next(range.groups()) {
    std::transform(this->buffers.begin(), this->buffers.end(), next.begin(),
                   [](Buffer<Entry>& buffer) { return buffer.entries.data(); });
  }

  KeyRange range;
  Supply supply;
  std::vector<Place<Entry>> places;
  std::span<Buffer<Entry>> buffers;
  std::vector<Entry*> next;            // each group's next free entry in its buffer
  std::vector<std::span<Entry>> room;  // each group's room given, filled before its chunks
  bool keeping = false;                // whether values outside the range are kept
  Outside outside;
};

namespace {

// Kept out of the scatter's loop, as put() is: values outside the range are seldom kept.
template <class State>
[[gnu::noinline]] void keep(State& state, std::int32_t value) {
  Outside& outside = state.outside;
  if (outside.of == nullptr) {
    outside.kept.push_back(value);
  } else if (const auto place = outside.of->find(value)) {
    ++outside.counts[*place];
  }
}

}  // namespace

template <class Entry>
Scatter<Entry>::Scatter(KeyRange range, Pool& pool, bool streaming,
                        std::span<Buffer<Entry>> buffers)
    : state_(std::make_unique<State>(range, pool, streaming, buffers)) {}

template <class Entry>
Scatter<Entry>::~Scatter() = default;
template <class Entry>
Scatter<Entry>::Scatter(Scatter&&) noexcept = default;
template <class Entry>
Scatter<Entry>& Scatter<Entry>::operator=(Scatter&&) noexcept = default;

template <class Entry>
void Scatter<Entry>::expect(std::size_t values) {
  state_->supply.expect(values * sizeof(Entry), state_->places.size());
}

template <class Entry>
void Scatter<Entry>::start_in(std::vector<std::span<Entry>> room) {
  State& state = *state_;
  room.resize(state.places.size());
  for (std::size_t g = 0; g < room.size(); ++g) {
    state.places[g] = {room[g].data(), room[g].data() + room[g].size()};
  }
  state.room = std::move(room);
}

template <class Entry>
void Scatter<Entry>::keep_outside(const OutsideValues* of) {
  state_->keeping = true;
  state_->outside.of = of;
  if (of != nullptr) state_->outside.counts.assign(of->size(), 0);
}

template <class Entry>
Outside& Scatter<Entry>::kept_outside() {
  return state_->outside;
}

template <class Entry>
std::vector<std::span<Entry>> Scatter<Entry>::room() const {
  std::vector<std::span<Entry>> room(state_->places.size());
  for (std::size_t g = 0; g < room.size(); ++g) {
    const Place<Entry>& place = state_->places[g];
    // Lines start on a line, as streaming stores need, so a part line at the end is passed over.
    const auto next = reinterpret_cast<std::uintptr_t>(place.next);
    const std::uintptr_t line = (next + kCacheLine - 1) / kCacheLine * kCacheLine;
    Entry* const begin = place.next + (line - next) / sizeof(Entry);
    if (begin < place.end) room[g] = {begin, place.end};
  }
  return room;
}

// The range is copied, so that the stores cannot alias it and its fields stay in registers. A
// buffer is full when the entry after the one written would start the next buffer. Unrolled four
// times, the loop made `common(a, b, 1)` 5 to 7 % quicker: more entries' places are loaded ahead
// of the stores before them.
template <class Entry>
std::size_t Scatter<Entry>::add(std::span<const std::int32_t> values) {
  State& state = *state_;
  std::size_t outside = 0;
  const KeyRange range = state.range;
  const int shift = range.group_shift();
  const std::uint32_t within = (std::uint32_t{1} << shift) - 1;
  Entry** const next = state.next.data();
#pragma GCC unroll 4
  for (const std::int32_t value : values) {
    const std::uint32_t key = range.key(value);
    if (key > range.span) [[unlikely]] {
      ++outside;
      if (state.keeping) keep(state, value);
      continue;
    }
    const std::size_t g = key >> shift;
    Entry* const at = next[g];
    if constexpr (sizeof(Entry) == sizeof(std::uint16_t)) {
      *at = static_cast<Entry>(key & within);
    } else {
      *at = value;
    }
    next[g] = at + 1;
    if ((reinterpret_cast<std::uintptr_t>(at + 1) & (tuning::kBufferBytes - 1)) == 0) {
      Entry* const buffer = at + 1 - Buffer<Entry>::kEntries;
      next[g] = buffer;
      put(g, state.places[g], state.supply, buffer, Buffer<Entry>::kEntries);
    }
  }
  return outside;
}

template <class Entry>
Groups<Entry> Scatter<Entry>::finish() {
  State& state = *state_;
  for (std::size_t g = 0; g < state.places.size(); ++g) {
    Entry* const buffer = state.buffers[g].entries.data();
    if (state.next[g] != buffer) {
      put(g, state.places[g], state.supply, buffer,
          static_cast<std::size_t>(state.next[g] - buffer));
      state.next[g] = buffer;
    }
  }
  platform::finish_lines();
  return pieces(state.places, state.room, state.supply);
}

template class Scatter<std::uint16_t>;
template class Scatter<std::int32_t>;

}  // namespace matchcount
