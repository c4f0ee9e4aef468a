// The grouping of values by the high bits of their keys.
#include "count/grouping.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

#include "platform/cache_lines.hpp"
#include "platform/streaming_stores.hpp"

namespace matchcount {
namespace {

template <class Entry>
struct alignas(kCacheLine) Line {
  static constexpr std::size_t kEntries = kCacheLine / sizeof(Entry);
  std::array<Entry, kEntries> entries;
};

// Where one group's entries go: the free entries of its last chunk.
template <class Entry>
struct Place {
  Entry* next = nullptr;
  Entry* end = nullptr;
};

// Writes count entries to the group's chunks, taking a new chunk when the last is full. Lines
// never straddle chunks: chunks are whole lines, and a part line goes only at the end. Kept out
// of the scatter's loop, which runs a quarter slower with it inlined.
template <class Entry>
[[gnu::noinline]] void put(std::size_t g, Place<Entry>& place, Supply& supply, const Entry* from,
                           std::size_t count) {
  if (place.next == place.end) {
    const std::span<std::byte> chunk = supply.take(g);
    place.next = reinterpret_cast<Entry*>(chunk.data());
    place.end = place.next + chunk.size() / sizeof(Entry);
  }
  if (count == Line<Entry>::kEntries && supply.streaming()) {
    platform::write_line(place.next, from);
  } else {
    std::memcpy(place.next, from, count * sizeof(Entry));
  }
  place.next += count;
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

// Each group collects its entries in a cache line of its own, and a full line goes out in one
// write: scattered one at a time, each entry would cost a cache miss on a line that is only
// partly written.
template <class Entry>
struct Scatter<Entry>::State {
  State(KeyRange range, Pool& pool, bool streaming)
      : range(range),
        supply(pool, streaming),
        places(range.groups()),
        lines(range.groups()),
        next(range.groups()) {
    std::transform(lines.begin(), lines.end(), next.begin(),
                   [](Line<Entry>& line) { return line.entries.data(); });
  }

  KeyRange range;
  Supply supply;
  std::vector<Place<Entry>> places;
  std::vector<Line<Entry>> lines;
  std::vector<Entry*> next;            // each group's next free entry in its line
  std::vector<std::span<Entry>> room;  // each group's room given, filled before its chunks
};

template <class Entry>
Scatter<Entry>::Scatter(KeyRange range, Pool& pool, bool streaming)
    : state_(std::make_unique<State>(range, pool, streaming)) {}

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
// line is full when the entry after the one written would start the next line.
template <class Entry>
std::size_t Scatter<Entry>::add(std::span<const std::int32_t> values) {
  State& state = *state_;
  std::size_t outside = 0;
  const KeyRange range = state.range;
  const int shift = range.group_shift();
  const std::uint32_t within = (std::uint32_t{1} << shift) - 1;
  Entry** const next = state.next.data();
  for (const std::int32_t value : values) {
    const std::uint32_t key = range.key(value);
    if (key > range.span) {
      ++outside;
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
    if ((reinterpret_cast<std::uintptr_t>(at + 1) & (kCacheLine - 1)) == 0) {
      Entry* const line = at + 1 - Line<Entry>::kEntries;
      next[g] = line;
      put(g, state.places[g], state.supply, line, Line<Entry>::kEntries);
    }
  }
  return outside;
}

template <class Entry>
Groups<Entry> Scatter<Entry>::finish() {
  State& state = *state_;
  for (std::size_t g = 0; g < state.places.size(); ++g) {
    Entry* const line = state.lines[g].entries.data();
    if (state.next[g] != line) {
      put(g, state.places[g], state.supply, line, static_cast<std::size_t>(state.next[g] - line));
      state.next[g] = line;
    }
  }
  platform::finish_lines();
  return pieces(state.places, state.room, state.supply);
}

template <class Entry>
std::vector<Groups<Entry>> group(std::span<const std::int32_t> values, const KeyRange range,
                                 Pool& pool, Team& team) {
  // Groups that fit in the caches are read back from there by the tally, so only large ones are
  // written past them.
  const bool streaming = values.size() * sizeof(Entry) >= tuning::kStreamBytes;
  std::vector<Groups<Entry>> grouped(team.parts());
  team.run([&](unsigned part) {
    Scatter<Entry> scatter(range, pool, streaming);
    const std::span<const std::int32_t> own = share_of(values, part, team.parts());
    scatter.expect(own.size());
    scatter.add(own);
    grouped[part] = scatter.finish();
  });
  return grouped;
}

template class Scatter<std::uint16_t>;
template class Scatter<std::int32_t>;
template std::vector<Groups<std::uint16_t>> group(std::span<const std::int32_t>, KeyRange, Pool&,
                                                  Team&);
template std::vector<Groups<std::int32_t>> group(std::span<const std::int32_t>, KeyRange, Pool&,
                                                 Team&);

}  // namespace matchcount
