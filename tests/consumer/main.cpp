// Uses the installed library: exits 0 when common() counts a known case right.
#include <cstdint>
#include <cstdio>
#include <matchcount/matchcount.hpp>
#include <vector>

static_assert(MATCHCOUNT_VERSION_MAJOR >= 1 && MATCHCOUNT_VERSION_MINOR >= 0 &&
                  MATCHCOUNT_VERSION_PATCH >= 0,
              "the installed header gives the version");

int main() {
  const std::vector<std::int32_t> first{1, 2, 2, 0, -7};
  const std::vector<std::int32_t> second{2, 5, 1, 0, 0, -7};
  const std::uint64_t common = matchcount::common(first, second);
  std::printf("%llu\n", static_cast<unsigned long long>(common));
  return common == 4 ? 0 : 1;
}
