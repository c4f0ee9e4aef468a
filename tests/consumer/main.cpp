// Uses the installed library: exits 0 when common() counts a known case right.
#include <cstdint>
#include <cstdio>
#include <matchcount/matchcount.hpp>
#include <vector>

int main() {
  const std::vector<std::int32_t> first{1, 2, 2, 0, -7};
  const std::vector<std::int32_t> second{2, 5, 1, 0, 0, -7};
  const std::uint64_t common = matchcount::common(first, second);
  std::printf("%llu\n", static_cast<unsigned long long>(common));
  return common == 4 ? 0 : 1;
}
