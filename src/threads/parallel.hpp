// Runs the parts of a task at once, one thread a part.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace matchcount {

// Runs task(0) to task(parts - 1), each on a thread of its own and part 0 on the calling thread,
// and returns when all are done. A part whose thread cannot be started runs on the calling
// thread. Throws what the first part to fail threw.
void in_parallel(unsigned parts, const std::function<void(unsigned part)>& task);

// Part `part` of `parts` about equal runs of values, in order.
inline std::span<const std::int32_t> slice(std::span<const std::int32_t> values, unsigned part,
                                           unsigned parts) {
  const std::size_t begin = values.size() * part / parts;
  return values.subspan(begin, values.size() * (part + 1) / parts - begin);
}

}  // namespace matchcount
