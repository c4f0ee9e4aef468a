// The number reader on a table of byte strings, through every scan and every way of delivering
// them, and at the edges of its buffer.
#include "parse/reader.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "reader_helpers.hpp"

namespace matchcount {
namespace {

using namespace std::string_literals;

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
