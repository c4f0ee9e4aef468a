// Writes a matchcount input of n distinct values a list, spread over the whole 32-bit range, on
// every CPU, as fast as a pipe takes it: the largest inputs are tens of gigabytes. Prints the
// expected count on standard error.
//
//   matchcount-generate-distinct N
//
// Entry i of the first list is spread(i) and entry i of the second is spread(i + N / 3), where
// spread is a bijection of the 32-bit values: the lists share N - N / 3 values.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Odd multipliers and xor-shifts are each invertible on 32 bits, so their composition is too.
std::int32_t spread(std::uint32_t index) {
  std::uint32_t x = index * 0x9e3779b1U;
  x ^= x >> 15;
  x *= 0x85ebca77U;
  x ^= x >> 13;
  return static_cast<std::int32_t>(x);
}

// Entries a block holds; blocks are made on every thread and written in order.
constexpr std::uint64_t kBlock = 1 << 20;

// The text of entries first up to last of the whole sequence, both lists one after the other,
// sixteen to a line.
void format(std::uint64_t n, std::uint64_t first, std::uint64_t last, std::string& text) {
  text.resize((last - first) * 12 + 16);
  char* at = text.data();
  for (std::uint64_t entry = first; entry < last; ++entry) {
    const std::uint64_t index = entry < n ? entry : entry - n + n / 3;
    at = std::to_chars(at, at + 12, spread(static_cast<std::uint32_t>(index))).ptr;
    *at++ = entry % 16 == 15 ? '\n' : ' ';
  }
  text.resize(static_cast<std::size_t>(at - text.data()));
}

void put(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: matchcount-generate-distinct N\n", stderr);
    return 2;
  }
  const std::uint64_t n = std::strtoull(argv[1], nullptr, 10);
  if (n > (std::uint64_t{1} << 31) - 1) {
    std::fputs("matchcount-generate-distinct: N is at most 2147483647\n", stderr);
    return 2;
  }
  put(std::to_string(n) + "\n");
  const unsigned threads = std::max(1U, std::thread::hardware_concurrency());
  std::vector<std::string> texts(threads);
  for (std::uint64_t start = 0; start < 2 * n; start += kBlock * threads) {
    std::vector<std::thread> running;
    for (unsigned t = 0; t < threads; ++t) {
      const std::uint64_t first = std::min(2 * n, start + kBlock * t);
      const std::uint64_t last = std::min(2 * n, first + kBlock);
      running.emplace_back([&, t, first, last] { format(n, first, last, texts[t]); });
    }
    for (std::thread& thread : running) thread.join();
    for (const std::string& text : texts) put(text);
  }
  put("0\n");
  if (std::fflush(stdout) != 0) return 1;
  std::fprintf(stderr, "%llu\n", static_cast<unsigned long long>(n - n / 3));
  return 0;
}
