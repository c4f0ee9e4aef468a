// A shared object of the consumer's own that links the static library in.
#include <cstdint>
#include <matchcount/matchcount.hpp>
#include <vector>

extern "C" std::uint64_t consumer_plugin_count() {
  const std::vector<std::int32_t> first{3, 3, 4};
  const std::vector<std::int32_t> second{3, 4, 4};
  return matchcount::common(first, second);
}
