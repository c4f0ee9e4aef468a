// Reading numbers with a reader until it stops at anything else: into a list, or in batches.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "count/list.hpp"
#include "parse/reader.hpp"
#include "tuning.hpp"

namespace matchcount {

// Reads numbers into list until the reader stops at anything else; returns what stopped it.
inline Read read_into(Reader& reader, List& list) {
  for (;;) {
    const std::size_t room = list.room();
    const std::size_t got = reader.next_many(list.end(), room);
    list.added(got);
    if (got == room) continue;
    std::int32_t value = 0;
    const Read result = reader.next(value);
    if (result != Read::number) return result;
    list.push_back(value);
  }
}

// Reads numbers and hands them to take, a batch at a time, until the reader stops at anything
// else; adds to count how many, and returns what stopped it.
template <class Take>
Read read_batches(Reader& reader, std::size_t& count, Take take) {
  std::array<std::int32_t, tuning::kBatch> batch{};
  for (;;) {
    std::size_t got = reader.next_many(batch.data(), batch.size());
    Read result = Read::number;
    if (got < batch.size()) result = reader.next(batch[got]);
    if (result == Read::number && got < batch.size()) ++got;
    take(std::span<const std::int32_t>(batch.data(), got));
    count += got;
    if (result != Read::number) return result;
  }
}

}  // namespace matchcount
