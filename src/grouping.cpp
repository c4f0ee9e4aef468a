// Keys, and the grouping of values by the high bits of their keys.
#include "grouping.hpp"

#include <array>
#include <cstring>
#include <numeric>

#include "parallel.hpp"
#include "platform/cache.hpp"
#include "platform/vector.hpp"

namespace matchcount {
namespace {

// Groupings this large or larger are written with streaming stores.
constexpr std::size_t kStreamBytes = std::size_t{4} << 20;

MATCHCOUNT_VECTOR_CLONES KeyRange range_of(std::span<const std::int32_t> values) {
  const KeyRange whole;
  std::uint32_t low = UINT32_MAX;
  std::uint32_t high = 0;
  for (const std::int32_t value : values) {
    const std::uint32_t key = whole.key(value);
    low = std::min(low, key);
    high = std::max(high, key);
  }
  return {low, high - low};
}

template <class Entry>
struct alignas(kLineBytes) Line {
  static constexpr std::size_t kEntries = kLineBytes / sizeof(Entry);
  std::array<Entry, kEntries> entries;
};

// Where one group's entries go: the free entries of its last chunk.
template <class Entry>
struct Place {
  Entry* next = nullptr;
  Entry* end = nullptr;
};

// A chunk, and the group it was taken for, in the order they were taken.
template <class Entry>
struct Taken {
  std::size_t group;
  Entry* chunk;
};

// Writes count entries to the group's chunks, taking a new chunk when the last is full. Lines
// never straddle chunks: chunks are whole lines, and a part line goes only at the end. Kept out
// of the scatter's loop, which runs a quarter slower with it inlined.
template <class Entry>
[[gnu::noinline]] void put(std::size_t g, Place<Entry>& place, std::vector<Taken<Entry>>& taken,
                           Supply& supply, const Entry* from, std::size_t count) {
  if (place.next == place.end) {
    place.next = reinterpret_cast<Entry*>(supply.take());
    place.end = place.next + supply.chunk() / sizeof(Entry);
    taken.push_back({g, place.next});
  }
  if (count == Line<Entry>::kEntries && supply.streaming()) {
    platform::write_line(place.next, from);
  } else {
    std::memcpy(place.next, from, count * sizeof(Entry));
  }
  place.next += count;
}

// The groups that the chunks were filled with, each group's chunks in the order taken.
template <class Entry>
Groups<Entry> pieces(const std::vector<Place<Entry>>& places,
                     const std::vector<Taken<Entry>>& taken, std::size_t chunk) {
  Groups<Entry> groups;
  groups.starts.assign(places.size() + 1, 0);
  groups.sizes.assign(places.size(), 0);
  for (const Taken<Entry>& one : taken) ++groups.starts[one.group + 1];
  std::partial_sum(groups.starts.begin(), groups.starts.end(), groups.starts.begin());
  groups.pieces.resize(taken.size());
  std::vector<std::size_t> at(groups.starts.begin(), groups.starts.end() - 1);
  const std::size_t full = chunk / sizeof(Entry);
  for (const Taken<Entry>& one : taken) {
    // Every chunk of a group is full but its last, which ends where its place has got to.
    const Place<Entry>& place = places[one.group];
    const std::size_t size =
        one.chunk == place.end - full ? static_cast<std::size_t>(place.next - one.chunk) : full;
    groups.pieces[at[one.group]++] = {one.chunk, size};
    groups.sizes[one.group] += size;
  }
  return groups;
}

// Each group collects its entries in a cache line of its own, and a full line goes out in one
// write: scattered one at a time, each entry would cost a cache miss on a line that is only
// partly written. The range comes by value, so that the stores cannot alias it and its fields
// stay in registers.
template <class Entry>
Groups<Entry> scatter(std::span<const std::int32_t> values, const KeyRange range, Pool& pool,
                      bool streaming) {
  Supply supply(pool, streaming);
  const int shift = range.group_shift();
  const std::uint32_t within = (std::uint32_t{1} << shift) - 1;
  std::vector<Place<Entry>> places(range.groups());
  std::vector<Taken<Entry>> taken;
  std::vector<Line<Entry>> lines(range.groups());
  std::vector<std::uint32_t> held(range.groups());
  for (const std::int32_t value : values) {
    const std::uint32_t key = range.key(value);
    if (key > range.span) continue;
    const std::size_t g = key >> shift;
    const std::uint32_t slot = held[g]++;
    if constexpr (sizeof(Entry) == sizeof(std::uint16_t)) {
      lines[g].entries[slot] = static_cast<Entry>(key & within);
    } else {
      lines[g].entries[slot] = value;
    }
    if (slot == Line<Entry>::kEntries - 1) {
      held[g] = 0;
      put(g, places[g], taken, supply, lines[g].entries.data(), Line<Entry>::kEntries);
    }
  }
  for (std::size_t g = 0; g < places.size(); ++g) {
    if (held[g] != 0) put(g, places[g], taken, supply, lines[g].entries.data(), held[g]);
  }
  platform::finish_lines();
  return pieces(places, taken, pool.chunk());
}

}  // namespace

KeyRange key_range(std::span<const std::int32_t> values, unsigned parts) {
  std::vector<KeyRange> ranges(parts);
  in_parallel(parts, [&](unsigned part) { ranges[part] = range_of(slice(values, part, parts)); });
  return std::accumulate(ranges.begin(), ranges.end(), ranges[0], [](KeyRange one, KeyRange other) {
    const std::uint32_t low = std::min(one.low, other.low);
    const std::uint32_t high = std::max(one.low + one.span, other.low + other.span);
    return KeyRange{low, high - low};
  });
}

template <class Entry>
Groups<Entry> group(std::span<const std::int32_t> values, const KeyRange range, Pool& pool,
                    unsigned parts) {
  // Groups that fit in the caches are read back from there by the tally, so only large ones are
  // written past them.
  const bool streaming = values.size() * sizeof(Entry) >= kStreamBytes;
  std::vector<Groups<Entry>> grouped(parts);
  in_parallel(parts, [&](unsigned part) {
    grouped[part] = scatter<Entry>(slice(values, part, parts), range, pool, streaming);
  });
  if (parts == 1) return std::move(grouped[0]);
  // Each group's pieces from every part, in turn.
  Groups<Entry> all;
  all.starts.push_back(0);
  all.sizes.assign(range.groups(), 0);
  for (std::size_t g = 0; g < range.groups(); ++g) {
    for (const Groups<Entry>& part : grouped) {
      const auto pieces = part.group(g);
      all.pieces.insert(all.pieces.end(), pieces.begin(), pieces.end());
      all.sizes[g] += part.sizes[g];
    }
    all.starts.push_back(all.pieces.size());
  }
  return all;
}

template Groups<std::uint16_t> group(std::span<const std::int32_t>, KeyRange, Pool&, unsigned);
template Groups<std::int32_t> group(std::span<const std::int32_t>, KeyRange, Pool&, unsigned);

Groups<std::int32_t> group_in_cache(std::span<const std::span<const std::int32_t>> parts,
                                    const KeyRange range, std::vector<std::int32_t>& into) {
  const int shift = range.group_shift();
  std::vector<std::size_t> starts(range.groups() + 1);
  for (const auto part : parts) {
    for (const std::int32_t value : part) {
      const std::uint32_t key = range.key(value);
      if (key <= range.span) ++starts[(key >> shift) + 1];
    }
  }
  std::partial_sum(starts.begin(), starts.end(), starts.begin());
  into.resize(starts.back());
  std::vector<std::size_t> places(starts.begin(), starts.end() - 1);
  for (const auto part : parts) {
    for (const std::int32_t value : part) {
      const std::uint32_t key = range.key(value);
      if (key <= range.span) into[places[key >> shift]++] = value;
    }
  }
  Groups<std::int32_t> groups;
  groups.starts.resize(range.groups() + 1);
  std::iota(groups.starts.begin(), groups.starts.end(), std::size_t{0});
  groups.sizes.resize(range.groups());
  for (std::size_t g = 0; g < range.groups(); ++g) {
    groups.sizes[g] = starts[g + 1] - starts[g];
    groups.pieces.emplace_back(into.data() + starts[g], groups.sizes[g]);
  }
  return groups;
}

}  // namespace matchcount
