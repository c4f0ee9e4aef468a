// Every scan of the registry reads what the reader's portable loop reads, on random streams and
// on each token a scan cannot read, at every place in a block.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "parse/reader.hpp"
#include "reader_helpers.hpp"

namespace matchcount {
namespace {

// Random streams of numbers of every length, signs, leading zeros and runs of whitespace of
// every kind, ending at a bad token or not, delivered in random pieces: each scan, reading many
// at a time, reads what next() alone does on the portable loop. Then streams of mostly short
// numbers, whose long runs of blocks the scans read without stopping at their last tokens, now
// and then broken by a long or a bad one.
TEST(Scans, ReadWhatThePortableLoopReads) {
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

// Blocks as full of numbers as they can be, up to one a two bytes, in every mix of one-digit
// numbers with signed and two-digit ones: the scans that convert several numbers at once take a
// block's many in turn, and each reads what the portable loop does.
TEST(Scans, ReadBlocksFullOfNumbers) {
  std::mt19937_64 random(20261226);
  const std::vector<std::string> kinds = {"", "-", "+", "1"};
  for (int round = 0; round < 200; ++round) {
    // From every number one digit alone to every one of another kind.
    const auto others = random() % 9;
    std::string input(random() % 64, ' ');
    for (int token = 0; token < 600; ++token) {
      input += random() % 8 < others ? kinds[1 + random() % 3] : kinds[0];
      input += static_cast<char>('0' + random() % 10);
      input += random() % 16 == 0 ? '\n' : ' ';
    }
    Reader oracle(Chunks{{input}}, nullptr);
    const Outcome expected = read_all(oracle, false, 1);
    for (const Scan scan : scans()) {
      Reader reader(Chunks{{input}}, scan);
      EXPECT_EQ(read_all(reader, true, 4096), expected) << '"' << input << '"';
    }
  }
}

// A token that a scan cannot read as a short number, at every place in a block, after and
// before blocks of short numbers that the scans read without stopping at their last tokens: each
// scan reads what the portable loop does.
TEST(Scans, StopAtEachTokenTheyCannotReadWhereverItLies) {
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

}  // namespace
}  // namespace matchcount
