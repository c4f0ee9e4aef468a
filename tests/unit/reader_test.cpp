// The number reader on byte strings, delivered whole and split at every offset.
#include "parse/reader.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "parse/scans.hpp"
#include "platform/cpu.hpp"

namespace matchcount {
namespace {

using namespace std::string_literals;

// Delivers its chunks one read at a time, then the end; a chunk of "\x01fail" fails with EIO.
struct Chunks {
  std::vector<std::string> chunks;
  std::size_t next = 0;
  std::size_t offset = 0;
  int reads = 0;

  long operator()(char* into, std::size_t size) {
    ++reads;
    while (next < chunks.size() && chunks[next].empty()) ++next;  // 0 would mean the end
    if (next == chunks.size()) return 0;
    if (chunks[next] ==
        "\x01"
        "fail") {
      return -EIO;
    }
    const std::size_t n = std::min(size, chunks[next].size() - offset);
    std::memcpy(into, chunks[next].data() + offset, n);
    offset += n;
    if (offset == chunks[next].size()) {
      ++next;
      offset = 0;
    }
    return static_cast<long>(n);
  }
};

// What reading to the first token that is not a number gives.
struct Outcome {
  std::vector<std::int32_t> values;
  Read stop = Read::ended;
  std::string token;  // the bad token, as a message would quote it before cutting
  std::uint64_t line = 0;

  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  out << "{";
  for (const std::int32_t value : outcome.values) out << value << " ";
  return out << "stop " << static_cast<int>(outcome.stop) << " \"" << outcome.token << "\" line "
             << outcome.line << "}";
}

// Reads with next_many where it can, room numbers at a time, as the program does, or with next()
// alone.
Outcome read_all(Reader& reader, bool many, std::size_t room) {
  Outcome outcome;
  std::vector<std::int32_t> some(room);
  for (;;) {
    if (many) {
      outcome.values.insert(
          outcome.values.end(), some.begin(),
          some.begin() + static_cast<std::ptrdiff_t>(reader.next_many(some.data(), some.size())));
    }
    std::int32_t value = 0;
    const Read result = reader.next(value);
    if (result == Read::number) {
      outcome.values.push_back(value);
      continue;
    }
    outcome.stop = result;
    if (result == Read::not_integer || result == Read::out_of_range) {
      outcome.token = reader.token(result == Read::out_of_range).substr(0, kShown);
      outcome.line = reader.token_line();
    }
    return outcome;
  }
}

struct Case {
  std::string input;
  Outcome expected;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"", {{}, Read::ended, "", 0}},
      {" \t\n\v\f\r ", {{}, Read::ended, "", 0}},
      {"1 -2 +3 007 -0 +0", {{1, -2, 3, 7, 0, 0}, Read::ended, "", 0}},
      {"1\t2\n3\v4\f5\r6\r\n7 ", {{1, 2, 3, 4, 5, 6, 7}, Read::ended, "", 0}},
      {"12345678 123456789 1234567890 -1234567890",
       {{12345678, 123456789, 1234567890, -1234567890}, Read::ended, "", 0}},
      {"2147483647 -2147483648 +2147483647",
       {{INT32_MAX, INT32_MIN, INT32_MAX}, Read::ended, "", 0}},
      {"000000000000000000000000000005 -0000000000002147483648",
       {{5, INT32_MIN}, Read::ended, "", 0}},
      {"1-2+3", {{1, -2, 3}, Read::ended, "", 0}},
      {"999999999 -999999999 1000000000 0000000000 00000000001",
       {{999999999, -999999999, 1000000000, 0, 1}, Read::ended, "", 0}},
      {std::string(100, '0') + "42 -" + std::string(60, '0') + "2147483648",
       {{42, INT32_MIN}, Read::ended, "", 0}},
      {"4294967296", {{}, Read::out_of_range, "4294967296", 1}},
      {"5 -9999999999", {{5}, Read::out_of_range, "-9999999999", 1}},
      {"12345678901", {{}, Read::out_of_range, "12345678901", 1}},
      {"-00000000002147483649", {{}, Read::out_of_range, "-00000000002147483649", 1}},
      {"2147483648", {{}, Read::out_of_range, "2147483648", 1}},
      {"7 -2147483649 8", {{7}, Read::out_of_range, "-2147483649", 1}},
      {"+99999999999999999999x", {{}, Read::out_of_range, "+99999999999999999999", 1}},
      {"0x12", {{0}, Read::not_integer, "x12", 1}},
      {"3.5", {{3}, Read::not_integer, ".5", 1}},
      {"1,2", {{1}, Read::not_integer, ",2", 1}},
      {"+-5", {{}, Read::not_integer, "+-5", 1}},
      {"5 - 6", {{5}, Read::not_integer, "-", 1}},
      {"5 +", {{5}, Read::not_integer, "+", 1}},
      {"1\n2\r\n\n  abc def", {{1, 2}, Read::not_integer, "abc", 4}},
      {"1 \0 2"s, {{1}, Read::not_integer, "\0"s, 1}},
      {"\xff\xfe", {{}, Read::not_integer, "\xff\xfe", 1}},
      {"1 " + std::string(50, 'y'), {{1}, Read::not_integer, std::string(40, 'y'), 1}},
      {"\n\n" + std::string(50, '9'), {{}, Read::out_of_range, std::string(40, '9'), 3}},
  };
  return table;
}

// Every scan of the registry that this CPU can run, the portable loop among them.
std::vector<Scan> scans() {
  std::vector<Scan> all;
  for (const ScanKernel& kernel : scan_kernels()) {
    if (platform::cpu_has(kernel.needs)) all.push_back(kernel.scan);
  }
  return all;
}

// The ways a source may deliver its bytes: all in one read, in two reads split at each offset,
// or a byte a read.
std::vector<Chunks> deliveries(const std::string& input) {
  std::vector<Chunks> all{Chunks{{input}}};
  for (std::size_t at = 1; at < input.size(); ++at) {
    all.push_back(Chunks{{input.substr(0, at), input.substr(at)}});
  }
  Chunks bytes;
  for (const char byte : input) bytes.chunks.emplace_back(1, byte);
  all.push_back(bytes);
  return all;
}

// Every case through every scan, on every delivery, read one number at a time or many with room
// for one, for four (which the four-at-a-time conversion needs) or for many. The cases lie at the
// start of a block and at its end, past 64 bytes of whitespace, where the scans read them.
TEST(Reader, ReadsEachCaseWithEveryScanAndDelivery) {
  const std::string padding(70, ' ');
  for (const Case& c : cases()) {
    for (const std::string& input : {c.input + padding, padding + c.input}) {
      for (const Scan scan : scans()) {
        for (const Chunks& delivery : deliveries(input)) {
          for (const std::size_t room :
               {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{100}}) {
            Reader reader(delivery, scan);
            EXPECT_EQ(read_all(reader, room != 0, std::max<std::size_t>(room, 1)), c.expected)
                << '"' << input << "\" in " << delivery.chunks.size() << " reads, room " << room;
          }
        }
      }
    }
  }
}

// Random streams of numbers of every length, signs, leading zeros and runs of whitespace of
// every kind, ending at a bad token or not, delivered in random pieces: each scan, reading many
// at a time, reads what next() alone does on the portable loop. Then streams of mostly short
// numbers, whose long runs of blocks the scans read without stopping at their last tokens, now
// and then broken by a long or a bad one.
TEST(Reader, ScansReadWhatThePortableLoopReads) {
  std::mt19937_64 random(20261222);
  const std::vector<std::string> spaces = {" ", "\n", "\r\n", "\t", "  ", "\v\f", "\n\n   "};
  const std::vector<std::string> ends = {"",
                                         "x",
                                         "-",
                                         "+-1",
                                         "99999999999",
                                         "-2147483649",
                                         "0002147483648",
                                         "-00000002147483649",
                                         "1.5",
                                         "7a",
                                         "\x01",
                                         std::string(70, '3')};
  for (int round = 0; round < 600; ++round) {
    const bool short_numbers = round >= 300;
    std::string input;
    const auto tokens = static_cast<int>(random() % (short_numbers ? 2000 : 400));
    for (int token = 0; token < tokens; ++token) {
      const auto kind = random() % (short_numbers ? 256 : 16);
      if (kind == 0) input += "-";
      if (kind == 1) input += "+";
      // Leading zeros, after a sign too, so that numbers with and without signs reach every
      // length up to 25 digits.
      if (kind == 2 || (kind < 2 && random() % 2 == 0)) input += std::string(random() % 16, '0');
      if (kind == 4) {
        // The ends of the range, with leading zeros now and then: -2147483648 is the one value
        // whose magnitude has no positive counterpart.
        const std::string sign = std::vector<std::string>{"-", "+", ""}[random() % 3];
        input += sign + std::string(random() % 2 * (random() % 8), '0');
        input += (sign == "-" ? "2147483648" : "2147483647") + spaces[random() % spaces.size()];
        continue;
      }
      const int digits = static_cast<int>(random() % (short_numbers ? 7 : 10)) + 1;
      std::string number = std::to_string(random() % 10);
      while (static_cast<int>(number.size()) < digits) number += std::to_string(random() % 10);
      if (digits == 10 && number > "2147483647") number[0] = '1';
      input += number;
      if (kind == 3 && random() % 4 == 0) {
        input += '-';
        input += std::to_string(random() % 100);
      }
      input += spaces[random() % spaces.size()];
    }
    input += ends[random() % ends.size()];
    // More numbers after the end, so that it may lie inside a block the scan reads.
    if (random() % 2 == 0) input += " 5 6" + std::string(random() % 100, ' ');
    Reader oracle(Chunks{{input}}, nullptr);
    const Outcome expected = read_all(oracle, false, 1);
    for (const Scan scan : scans()) {
      Chunks pieces;
      for (std::size_t at = 0; at < input.size();) {
        const std::size_t size = 1 + random() % 300;
        pieces.chunks.push_back(input.substr(at, size));
        at += size;
      }
      Reader reader(pieces, scan);
      EXPECT_EQ(read_all(reader, true, 1 + random() % 100), expected) << '"' << input << '"';
    }
  }
}

// A token that a scan cannot read as a short number, at every place in a block, after and
// before blocks of short numbers that the scans read without stopping at their last tokens: each
// scan reads what the portable loop does.
TEST(Reader, ScansStopAtEachTokenTheyCannotReadWhereverItLies) {
  const std::vector<std::string> tokens{"-",
                                        "+",
                                        "-x",
                                        "+-1",
                                        "1-2",
                                        "123456789",
                                        "-12345678",
                                        "-00000001",
                                        "x",
                                        "2147483647",
                                        std::string(20, '7')};
  std::string numbers;
  for (int i = 0; i < 64; ++i)
    numbers += std::to_string(i * 37 % 1000 - 500) + (i % 5 ? " " : "\n");
  for (const std::string& token : tokens) {
    for (std::size_t shift = 0; shift < 72; ++shift) {
      const std::string input = numbers + std::string(shift, ' ') + token + " 5 " + numbers;
      Reader oracle(Chunks{{input}}, nullptr);
      const Outcome expected = read_all(oracle, false, 1);
      for (const Scan scan : scans()) {
        Reader reader(Chunks{{input}}, scan);
        EXPECT_EQ(read_all(reader, true, 4096), expected) << '"' << input << '"';
      }
    }
  }
}

TEST(Reader, ReadsEachCaseFromBytesLentUpToATokenAndItsSourceAfter) {
  for (const Scan scan : scans()) {
    for (const Case& c : cases()) {
      // Past 64 bytes the scan reads the bytes lent, which it does not before.
      const std::string input = std::string(70, ' ') + c.input;
      for (std::size_t cut = 1; cut < input.size(); ++cut) {
        if (!std::isspace(static_cast<unsigned char>(input[cut - 1])) ||
            std::isspace(static_cast<unsigned char>(input[cut]))) {
          continue;
        }
        for (const std::size_t room : {std::size_t{0}, std::size_t{4}, std::size_t{100}}) {
          // Before and after the bytes lent, what a window's neighbours may hold there.
          const std::string memory =
              std::string(kPadding, '\0') + input + std::string(kPadding, '\0');
          Reader reader(Chunks{{input.substr(cut)}}, scan);
          reader.lend({memory.data() + kPadding, cut});
          EXPECT_EQ(read_all(reader, room != 0, std::max<std::size_t>(room, 1)), c.expected)
              << '"' << c.input << "\" lent up to " << cut << ", room " << room;
        }
      }
    }
  }
}

TEST(Reader, NeverAsksForMoreThanTheTokenItReads) {
  // Once a token ends inside what has arrived, the reader must not wait for more.
  int reads = 0;
  Reader reader([&, chunks = Chunks{{"12 34 ",
                                     "\x01"
                                     "fail"}}](char* into, std::size_t size) mutable {
    reads = chunks.reads + 1;
    return chunks(into, size);
  });
  std::int32_t value = 0;
  ASSERT_EQ(reader.next(value), Read::number);
  EXPECT_EQ(value, 12);
  ASSERT_EQ(reader.next(value), Read::number);
  EXPECT_EQ(value, 34);
  EXPECT_EQ(reads, 1);
}

TEST(Reader, ReportsAFailedRead) {
  Reader reader(Chunks{{"5 6",
                        "\x01"
                        "fail"}});
  std::int32_t value = 0;
  ASSERT_EQ(reader.next(value), Read::number);
  EXPECT_EQ(reader.next(value), Read::failed);
  EXPECT_EQ(reader.error(), EIO);
}

TEST(Reader, FillsItsBufferWhereverItsSourceBegins) {
  // Each read lands where its first byte would lie in a cache line, so that reads which fill the
  // buffer end nearer its end.
  std::string input;
  std::vector<std::int32_t> values;
  for (std::int32_t value = -70'000; input.size() < 3 * (std::size_t{128} << 10); value += 7) {
    input += std::to_string(value) + (value % 5 == 0 ? "\n" : " ");
    values.push_back(value);
  }
  for (const Scan scan : scans()) {
    for (const std::uint64_t offset : {0ULL, 1ULL, 31ULL, 63ULL, 4'000'000'001ULL}) {
      Reader reader(Chunks{{input.substr(0, 100'003), input.substr(100'003)}}, scan);
      reader.restart(offset);
      EXPECT_EQ(read_all(reader, true, 1000), (Outcome{values, Read::ended, "", 0}))
          << "from offset " << offset;
      EXPECT_EQ(reader.source_offset(), offset + input.size());
    }
  }
}

TEST(Reader, ShowsTheStartOfATokenLongerThanItsBuffer) {
  std::string digits(300'001, '1');
  digits[0] = '7';
  for (const std::size_t chunk : {std::size_t{1000}, std::size_t{65'536}, digits.size()}) {
    Chunks chunks;
    for (std::size_t at = 0; at < digits.size(); at += chunk) {
      chunks.chunks.push_back(digits.substr(at, chunk));
    }
    Reader reader(chunks);
    std::int32_t value = 0;
    ASSERT_EQ(reader.next(value), Read::out_of_range);
    EXPECT_EQ(reader.token(true).substr(0, kShown), digits.substr(0, kShown));
  }
  Reader reader(Chunks{{"1 ", std::string(200'000, 'z'), " 2"}});
  std::int32_t value = 0;
  ASSERT_EQ(reader.next(value), Read::number);
  ASSERT_EQ(reader.next(value), Read::not_integer);
  EXPECT_EQ(reader.token(false).substr(0, kShown), std::string(kShown, 'z'));
}

}  // namespace
}  // namespace matchcount
