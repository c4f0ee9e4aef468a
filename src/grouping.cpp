// Keys, and the grouping of values by the high bits of their keys.
#include "grouping.hpp"

#include <array>
#include <cstring>
#include <utility>

#include "parallel.hpp"
#include "platform/cache.hpp"

namespace matchcount {

KeyRange key_range(std::span<const std::int32_t> values) {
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

// The range comes by value throughout, so that the stores cannot alias it and its fields stay in
// registers.
void count_groups(std::span<const std::int32_t> values, const KeyRange range, std::size_t* sizes) {
  const int shift = range.group_shift();
  for (const std::int32_t value : values) {
    const std::uint32_t key = range.key(value);
    if (key <= range.span) ++sizes[key >> shift];
  }
}

namespace {

// Entries in a 64-byte cache line.
constexpr std::size_t kLine = 64 / sizeof(std::int32_t);

struct alignas(64) Line {
  std::array<std::int32_t, kLine> entries;
};

void scatter_each(std::span<const std::int32_t> values, const KeyRange range, std::int32_t* into,
                  std::size_t* places) {
  const int shift = range.group_shift();
  for (const std::int32_t value : values) {
    const std::uint32_t key = range.key(value);
    if (key <= range.span) into[places[key >> shift]++] = value;
  }
}

}  // namespace

// Each group collects its values in a cache line of its own, and a full line goes out in one
// write: scattered one at a time, each value would cost a cache miss on a line that is only
// partly written.
void scatter(std::span<const std::int32_t> values, const KeyRange range, std::int32_t* into,
             std::size_t* places) {
  const std::size_t groups = range.groups();
  if (values.size() < groups * kLine) {
    scatter_each(values, range, into, places);
    return;
  }
  const int shift = range.group_shift();
  // Lines are counted from the cache line that holds into[0], skew entries before it.
  const std::size_t skew = reinterpret_cast<std::uintptr_t>(into) / sizeof(std::int32_t) % kLine;
  std::vector<Line> lines(groups);
  // Where each group starts in this call: the entries before belong to others.
  const std::vector<std::size_t> starts(places, places + groups);
  for (const std::int32_t value : values) {
    const std::uint32_t key = range.key(value);
    if (key > range.span) continue;
    const std::size_t g = key >> shift;
    const std::size_t place = places[g]++;
    const std::size_t slot = (place + skew) % kLine;
    lines[g].entries[slot] = value;
    if (slot == kLine - 1) {
      if (place - starts[g] >= slot) {
        platform::write_line(into + place - slot, lines[g].entries.data());
      } else {  // the group's first line, which it shares with the group before
        const std::size_t before = place - starts[g];
        std::memcpy(into + place - before, lines[g].entries.data() + slot - before,
                    (before + 1) * sizeof(std::int32_t));
      }
    }
  }
  for (std::size_t g = 0; g < groups; ++g) {
    const std::size_t held = std::min((places[g] + skew) % kLine, places[g] - starts[g]);
    std::memcpy(into + places[g] - held,
                lines[g].entries.data() + (places[g] + skew) % kLine - held,
                held * sizeof(std::int32_t));
  }
  platform::finish_lines();
}

Groups group(std::span<const std::int32_t> values, std::int32_t* into, const KeyRange range,
             unsigned parts) {
  const std::size_t groups = range.groups();
  // Part p takes the values from p * size / parts; sizes and places have a row per part.
  const auto slice = [&](unsigned part) {
    return values.subspan(values.size() * part / parts,
                          values.size() * (part + 1) / parts - values.size() * part / parts);
  };
  std::vector<std::size_t> places(std::size_t{parts} * groups);
  in_parallel(parts, [&](unsigned part) {
    count_groups(slice(part), range, places.data() + part * groups);
  });
  Groups grouped{into, std::vector<std::size_t>(groups + 1)};
  std::size_t start = 0;
  for (std::size_t g = 0; g < groups; ++g) {
    grouped.starts[g] = start;
    for (unsigned part = 0; part < parts; ++part) {
      start += std::exchange(places[part * groups + g], start);
    }
  }
  grouped.starts[groups] = start;
  in_parallel(parts, [&](unsigned part) {
    scatter(slice(part), range, into, places.data() + part * groups);
  });
  return grouped;
}

}  // namespace matchcount
