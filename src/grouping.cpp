// Keys, and the grouping of values by the high bits of their keys.
#include "grouping.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <mutex>
#include <numeric>

#include "parallel.hpp"
#include "platform/cache.hpp"
#include "platform/vector.hpp"

namespace matchcount {

MATCHCOUNT_VECTOR_CLONES KeyRange key_range(std::span<const std::int32_t> values) {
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

KeyRange cover(KeyRange one, KeyRange other) {
  const std::uint32_t low = std::min(one.low, other.low);
  const std::uint32_t high = std::max(one.low + one.span, other.low + other.span);
  return {low, high - low};
}

namespace {

// Entries in a 64-byte cache line.
constexpr std::size_t kLine = 64 / sizeof(std::int32_t);

// Blocks a pool maps for itself once its regions run out: 1 MiB, or one chunk if larger.
constexpr std::size_t kOwnBlock = std::size_t{1} << 18;

struct alignas(64) Line {
  std::array<std::int32_t, kLine> entries;
};

// Where one group's values go: the chunks it has, and the free entries of the last.
struct Place {
  std::int32_t* next = nullptr;
  std::int32_t* end = nullptr;
  std::vector<std::int32_t*> chunks;
};

// Writes count entries to the group's chunks, taking a new chunk when the last is full. Lines
// never straddle chunks: chunks are whole lines, and a part line goes only at the end.
inline void put(Place& place, Pool& pool, const std::int32_t* from, std::size_t count) {
  if (place.next == place.end) {
    place.next = pool.take();
    place.end = place.next + pool.chunk();
    place.chunks.push_back(place.next);
  }
  if (count == kLine) {
    platform::write_line(place.next, from);
  } else {
    std::memcpy(place.next, from, count * sizeof(std::int32_t));
  }
  place.next += count;
}

// The groups the places were filled with.
Groups pieces(const std::vector<Place>& places, std::size_t chunk) {
  Groups groups(places.size());
  for (std::size_t g = 0; g < places.size(); ++g) {
    for (std::int32_t* const start : places[g].chunks) {
      const std::size_t size =
          start == places[g].chunks.back() ? static_cast<std::size_t>(places[g].next - start) : chunk;
      groups[g].pieces.emplace_back(start, size);
      groups[g].size += size;
    }
  }
  return groups;
}

// Each group collects its values in a cache line of its own, and a full line goes out in one
// write: scattered one at a time, each value would cost a cache miss on a line that is only
// partly written. The range comes by value, so that the stores cannot alias it and its fields
// stay in registers.
Groups scatter(std::span<const std::int32_t> values, const KeyRange range, Pool& pool) {
  const int shift = range.group_shift();
  std::vector<Place> places(range.groups());
  std::vector<Line> lines(range.groups());
  std::vector<std::uint32_t> held(range.groups());
  for (const std::int32_t value : values) {
    const std::uint32_t key = range.key(value);
    if (key > range.span) continue;
    const std::size_t g = key >> shift;
    const std::uint32_t slot = held[g]++;
    lines[g].entries[slot] = value;
    if (slot == kLine - 1) {
      held[g] = 0;
      put(places[g], pool, lines[g].entries.data(), kLine);
    }
  }
  for (std::size_t g = 0; g < places.size(); ++g) {
    if (held[g] != 0) put(places[g], pool, lines[g].entries.data(), held[g]);
  }
  platform::finish_lines();
  return pieces(places, pool.chunk());
}

}  // namespace

std::size_t Pool::chunk_for(std::size_t entries, std::size_t streams) {
  return std::clamp(std::bit_floor(entries / streams / 8), kLine, std::size_t{4096});
}

void Pool::add(std::int32_t* region, std::size_t entries) {
  const std::lock_guard lock(mutex_);
  // Chunks start on a cache line, so that each line of a group is one whole line in memory.
  const std::size_t skip =
      (kLine - reinterpret_cast<std::uintptr_t>(region) / sizeof(std::int32_t) % kLine) % kLine;
  if (entries < skip + chunk_) return;
  next_ = region + skip;
  end_ = next_ + (entries - skip) / chunk_ * chunk_;
}

std::int32_t* Pool::take() {
  const std::lock_guard lock(mutex_);
  if (next_ == end_) {
    const std::size_t size = std::max(kOwnBlock, chunk_) + kLine;
    auto block = std::make_unique<platform::Block>(size);
    const std::size_t skip =
        (kLine - reinterpret_cast<std::uintptr_t>(block->data()) / sizeof(std::int32_t) % kLine) %
        kLine;
    next_ = block->data() + skip;
    end_ = next_ + (size - skip) / chunk_ * chunk_;
    blocks_.push_back(std::move(block));
  }
  std::int32_t* const chunk = next_;
  next_ += chunk_;
  return chunk;
}

void Group::append(const Group& other) {
  pieces.insert(pieces.end(), other.pieces.begin(), other.pieces.end());
  size += other.size;
}

std::size_t entries(const Groups& groups) {
  return std::accumulate(groups.begin(), groups.end(), std::size_t{0},
                         [](std::size_t sum, const Group& group) { return sum + group.size; });
}

Groups group(std::span<const std::int32_t> values, const KeyRange range, Pool& pool,
             unsigned parts) {
  std::vector<Groups> grouped(parts);
  in_parallel(parts, [&](unsigned part) {
    const std::size_t begin = values.size() * part / parts;
    grouped[part] = scatter(values.subspan(begin, values.size() * (part + 1) / parts - begin),
                            range, pool);
  });
  for (unsigned part = 1; part < parts; ++part) {
    for (std::size_t g = 0; g < grouped[0].size(); ++g) grouped[0][g].append(grouped[part][g]);
  }
  return std::move(grouped[0]);
}

Groups group_in_cache(std::span<const std::span<const std::int32_t>> parts, const KeyRange range,
                      std::vector<std::int32_t>& into) {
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
  Groups groups(range.groups());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    groups[g].size = starts[g + 1] - starts[g];
    groups[g].pieces.emplace_back(into.data() + starts[g], groups[g].size);
  }
  return groups;
}

}  // namespace matchcount
