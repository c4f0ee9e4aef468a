// Writes a matchcount input to standard output: the length n, two lists of n values drawn
// uniformly from [-range, range], and a closing 0. Prints the expected count on standard error.
//
//   matchcount-generate N RANGE [SEED]
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// splitmix64: fast, and the same stream on every platform.
std::uint64_t next_random(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

class Writer {
 public:
  ~Writer() { flush(); }
  void put(std::int64_t value, char after) {
    if (buffer_.size() - used_ < 32) flush();
    char* end = std::to_chars(buffer_.data() + used_, buffer_.data() + buffer_.size(), value).ptr;
    *end++ = after;
    used_ = static_cast<std::size_t>(end - buffer_.data());
  }
  void flush() {
    if (used_ != 0 && std::fwrite(buffer_.data(), 1, used_, stdout) != used_) std::exit(1);
    used_ = 0;
  }

 private:
  std::vector<char> buffer_ = std::vector<char>(std::size_t{1} << 20);
  std::size_t used_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fputs("usage: matchcount-generate N RANGE [SEED]\n", stderr);
    return 2;
  }
  const std::int64_t n = std::stoll(argv[1]);
  const std::int64_t range = std::stoll(argv[2]);
  std::uint64_t state = argc == 4 ? std::stoull(argv[3]) : 1;
  if (n < 0 || n > INT32_MAX || range < 0 || range > (std::int64_t{1} << 26)) {
    std::fputs("matchcount-generate: N must be 0 to 2^31-1 and RANGE 0 to 2^26\n", stderr);
    return 2;
  }
  const auto span = static_cast<std::uint64_t>(2 * range + 1);
  // How many of each value of the first list are still unpaired.
  std::vector<std::uint32_t> unpaired(span);
  std::uint64_t common = 0;
  Writer out;
  out.put(n, '\n');
  for (int list = 0; list < 2; ++list) {
    for (std::int64_t i = 0; i < n; ++i) {
      const std::uint64_t offset = next_random(state) % span;
      if (list == 0) {
        ++unpaired[offset];
      } else if (unpaired[offset] != 0) {
        --unpaired[offset];
        ++common;
      }
      out.put(static_cast<std::int64_t>(offset) - range, i + 1 == n || i % 16 == 15 ? '\n' : ' ');
    }
  }
  out.put(0, '\n');
  out.flush();
  std::fprintf(stderr, "%llu\n", static_cast<unsigned long long>(common));
  return 0;
}
