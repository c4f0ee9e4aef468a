// Times the number reader alone, in process on one thread, over files held in memory.
//
//     matchcount-reader-bench FILE...
//
// For each file and each scan this CPU offers, prints the best of seven passes over every number
// in it, in nanoseconds a number. Pin it to one CPU with taskset to compare builds.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "parse/digits.hpp"
#include "parse/reader.hpp"
#include "parse/scans.hpp"
#include "platform/cpu.hpp"

namespace {

using matchcount::is_space;
using matchcount::Read;
using matchcount::Reader;

constexpr int kPasses = 7;

// The file's bytes with the padding the reader may read on both sides, and where its last token
// starts: the bytes before it are lent to the reader, and it comes from the source.
struct Text {
  std::vector<char> bytes;
  std::size_t lent = 0;

  [[nodiscard]] std::span<const char> body() const {
    return {bytes.data() + matchcount::kPadding, bytes.size() - 2 * matchcount::kPadding};
  }
};

bool load(std::string_view path, Text& text) {
  std::ifstream in(std::string(path), std::ios::binary | std::ios::ate);
  if (!in) return false;
  const auto size = static_cast<std::size_t>(in.tellg());
  text.bytes.assign(size + 2 * matchcount::kPadding, ' ');
  in.seekg(0);
  in.read(text.bytes.data() + matchcount::kPadding, static_cast<std::streamsize>(size));
  if (!in) return false;
  const std::string_view contents(text.bytes.data() + matchcount::kPadding, size);
  std::size_t last = contents.size();
  while (last > 0 && is_space(contents[last - 1])) --last;
  while (last > 0 && !is_space(contents[last - 1])) --last;
  text.lent = last;
  return true;
}

struct Pass {
  double seconds = 0;
  std::uint64_t numbers = 0;
  std::int64_t sum = 0;  // kept, so that no conversion is optimized away
};

// Reads every number of the text, or returns false at a token that is not one.
bool read_all(const Text& text, matchcount::Scan scan, Pass& pass) {
  std::string_view rest(text.body().data() + text.lent, text.body().size() - text.lent);
  auto source = [&](char* into, std::size_t size) -> long {
    const std::size_t n = std::min(size, rest.size());
    std::copy_n(rest.data(), n, into);
    rest.remove_prefix(n);
    return static_cast<long>(n);
  };
  std::vector<std::int32_t> values(std::size_t{1} << 14);
  const auto start = std::chrono::steady_clock::now();
  Reader reader(source, scan);
  reader.lend(text.body().first(text.lent));
  pass = Pass{};
  for (;;) {
    const std::size_t count = reader.next_many(values.data(), values.size());
    for (std::size_t i = 0; i < count; ++i) pass.sum += values[i];
    pass.numbers += count;
    std::int32_t value = 0;
    const Read read = reader.next(value);
    if (read == Read::ended) break;
    if (read != Read::number) return false;
    pass.sum += value;
    ++pass.numbers;
  }
  pass.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: matchcount-reader-bench FILE...\n";
    return 2;
  }
  const std::vector<std::string_view> args(argv, argv + argc);
  for (std::size_t arg = 1; arg < args.size(); ++arg) {
    Text text;
    if (!load(args[arg], text)) {
      std::cerr << "matchcount-reader-bench: cannot read " << args[arg] << '\n';
      return 1;
    }
    for (const matchcount::ScanKernel& kernel : matchcount::scan_kernels()) {
      if (!matchcount::platform::cpu_has(kernel.needs)) continue;
      double fastest = 0;
      Pass pass;
      for (int round = 0; round < kPasses; ++round) {
        if (!read_all(text, kernel.scan, pass)) {
          std::cerr << "matchcount-reader-bench: " << args[arg]
                    << " holds a token that is not a number\n";
          return 1;
        }
        if (round == 0 || pass.seconds < fastest) fastest = pass.seconds;
      }
      std::cout << args[arg] << '\t' << kernel.name << '\t' << pass.numbers << " numbers\tsum "
                << pass.sum << '\t' << std::fixed << std::setprecision(2)
                << fastest * 1e9 / static_cast<double>(pass.numbers) << " ns a number\n";
    }
  }
  return 0;
}
