// Writes a matchcount input to standard output: the length n, two lists of n values, and a
// closing 0, sixteen numbers to a line. Prints the expected count on standard error.
//
//   matchcount-generate N RANGE [SEED] [SHAPE]
//
// SHAPE is one of:
//   uniform  values drawn uniformly from [-RANGE, RANGE] (the default)
//   full     values drawn uniformly from the whole 32-bit range; RANGE is ignored
//   digits   values 0 to 9
//   one      one value, repeated
//   sorted   uniform values, the first list ascending and the second descending
//   crlf     uniform values, one to a line, with CR LF line ends
//   padded   uniform values, their digits zero-padded to 12
//   ends     uniform values, each list starting with the smallest 32-bit value and ending with
//            the largest, as sentinels
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  explicit Writer(bool padded) : padded_(padded) {}
  ~Writer() { flush(); }
  void put(std::int64_t value) {
    if (buffer_.size() - used_ < 32) flush();
    char* at = buffer_.data() + used_;
    if (padded_) {
      if (value < 0) *at++ = '-';
      const auto magnitude = static_cast<std::uint64_t>(value < 0 ? -value : value);
      char digits[24];
      const char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
      const auto length = static_cast<std::size_t>(end - digits);
      for (std::size_t i = length; i < 12; ++i) *at++ = '0';
      at = std::copy(digits, digits + length, at);
    } else {
      at = std::to_chars(at, buffer_.data() + buffer_.size(), value).ptr;
    }
    used_ = static_cast<std::size_t>(at - buffer_.data());
  }
  void text(const char* text) {
    if (buffer_.size() - used_ < 32) flush();
    const std::size_t length = std::strlen(text);
    std::memcpy(buffer_.data() + used_, text, length);
    used_ += length;
  }
  void flush() {
    if (used_ != 0 && std::fwrite(buffer_.data(), 1, used_, stdout) != used_) std::exit(1);
    used_ = 0;
  }

 private:
  bool padded_;
  std::vector<char> buffer_ = std::vector<char>(std::size_t{1} << 20);
  std::size_t used_ = 0;
};

std::uint64_t common_of(std::vector<std::int64_t> first, std::vector<std::int64_t> second) {
  std::sort(first.begin(), first.end());
  std::sort(second.begin(), second.end());
  std::uint64_t common = 0;
  for (std::size_t i = 0, j = 0; i < first.size() && j < second.size();) {
    if (first[i] < second[j]) {
      ++i;
    } else if (second[j] < first[i]) {
      ++j;
    } else {
      ++common, ++i, ++j;
    }
  }
  return common;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fputs("usage: matchcount-generate N RANGE [SEED] [SHAPE]\n", stderr);
    return 2;
  }
  const std::int64_t n = std::stoll(argv[1]);
  std::int64_t range = std::stoll(argv[2]);
  std::uint64_t state = argc >= 4 ? std::stoull(argv[3]) : 1;
  const std::string shape = argc == 5 ? argv[4] : "uniform";
  const std::vector<std::string> shapes{"uniform", "full", "digits", "one",
                                        "sorted",  "crlf", "padded", "ends"};
  if (n < 0 || n > INT32_MAX || range < 0 || range > (std::int64_t{1} << 26) ||
      std::find(shapes.begin(), shapes.end(), shape) == shapes.end()) {
    std::fputs(
        "matchcount-generate: N must be 0 to 2^31-1, RANGE 0 to 2^26, and SHAPE one of "
        "uniform full digits one sorted crlf padded ends\n",
        stderr);
    return 2;
  }
  const auto draw = [&]() -> std::int64_t {
    if (shape == "full") return static_cast<std::int32_t>(next_random(state));
    if (shape == "digits") return static_cast<std::int64_t>(next_random(state) % 10);
    if (shape == "one") return 777;
    const auto span = static_cast<std::uint64_t>(2 * range + 1);
    return static_cast<std::int64_t>(next_random(state) % span) - range;
  };
  Writer out(shape == "padded");
  const char* after_entry = shape == "crlf" ? "\r\n" : nullptr;
  const auto separator = [&](std::int64_t i) {
    if (after_entry != nullptr) return after_entry;
    return i + 1 == n || i % 16 == 15 ? "\n" : " ";
  };
  out.put(n);
  out.text(after_entry != nullptr ? after_entry : "\n");
  std::uint64_t common = 0;
  if (shape == "full" || shape == "sorted") {
    // Lists held whole, to sort them or to count over a range too wide for a table.
    std::vector<std::vector<std::int64_t>> lists(
        2, std::vector<std::int64_t>(static_cast<std::size_t>(n)));
    for (auto& list : lists) std::generate(list.begin(), list.end(), draw);
    if (shape == "sorted") {
      std::sort(lists[0].begin(), lists[0].end());
      std::sort(lists[1].rbegin(), lists[1].rend());
    }
    common = common_of(lists[0], lists[1]);
    for (const auto& list : lists) {
      for (std::int64_t i = 0; i < n; ++i) {
        out.put(list[static_cast<std::size_t>(i)]);
        out.text(separator(i));
      }
    }
  } else {
    if (shape == "digits") range = 9;
    // How many of each value of the first list are still unpaired, by value + range.
    std::vector<std::uint32_t> unpaired(static_cast<std::size_t>(2 * range + 1000));
    const std::int64_t base = shape == "digits" ? 0 : range;
    for (int list = 0; list < 2; ++list) {
      for (std::int64_t i = 0; i < n; ++i) {
        if (shape == "ends" && (i == 0 || i + 1 == n)) {
          // Both lists hold the same sentinels, which pair with each other.
          out.put(i == 0 ? INT32_MIN : INT32_MAX);
          out.text(separator(i));
          if (list == 1) ++common;
          continue;
        }
        const std::int64_t value = draw();
        const auto slot = static_cast<std::size_t>(value + base);
        if (list == 0) {
          ++unpaired[slot];
        } else if (unpaired[slot] != 0) {
          --unpaired[slot];
          ++common;
        }
        out.put(value);
        out.text(separator(i));
      }
    }
  }
  out.put(0);
  out.text(after_entry != nullptr ? after_entry : "\n");
  out.flush();
  std::fprintf(stderr, "%llu\n", static_cast<unsigned long long>(common));
  return 0;
}
