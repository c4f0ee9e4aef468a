// A pipe's windows hold every byte once, in order, end at whole tokens, and read no further than
// they may.
#include "input/pipe_ring.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "parse/digits.hpp"
#include "test_pipe.hpp"
#include "tuning.hpp"

namespace matchcount {
namespace {

// Writes text into the pipe in pieces of `piece` bytes, then closes it.
std::thread write_in_pieces(Pipe& pipe, const std::string& text, std::size_t piece) {
  return std::thread([&pipe, &text, piece] {
    for (std::size_t at = 0; at < text.size(); at += piece) {
      const std::size_t size = std::min(piece, text.size() - at);
      pipe.write_all(std::string_view(text).substr(at, size));
    }
    pipe.close_writer();
  });
}

// Everything the windows give, and the rest of each token that runs past one, as a part's
// reader would take it; fails where a window does not start at a token or whitespace.
std::string read_all(PipeRing& windows, std::size_t bytes) {
  std::string got;
  for (;;) {
    const std::span<const char> window = windows.next(bytes, SIZE_MAX / 2);
    if (window.empty()) break;
    if (!got.empty() && !is_space(got.back())) {
      EXPECT_TRUE(is_space(window.front())) << "a window starts inside a token at " << got.size();
    }
    got.append(window.begin(), window.end());
    if (is_space(window.back())) continue;
    // Short reads of a token's rest for short windows, as a reader's last bytes of room would be.
    std::vector<char> rest(bytes < 64 ? 7 : 4096);
    for (long read = 0; (read = windows.read_token_rest(rest.data(), rest.size())) > 0;) {
      got.append(rest.data(), static_cast<std::size_t>(read));
    }
  }
  EXPECT_EQ(windows.error(), 0);
  windows.release();
  return got + windows.leftover();
}

TEST(PipeRing, GiveEveryByteOnceInOrder) {
  const std::string long_token(2 * tuning::kStreamWindow + 100, '0');
  std::string many;
  for (int i = 0; i < 20000; ++i) many += std::to_string(i * 7919 % 100003) + (i % 9 ? " " : "\n");
  const std::vector<std::string> texts{
      "",
      "5",
      "1 2 3\n",
      "  12   345\n\n6789 ",
      many,
      many + long_token + "7 8 9",
      long_token + "1\n" + many,
  };
  for (const bool ahead : {true, false}) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{13}, std::size_t{65536}}) {
      for (const std::size_t bytes : {std::size_t{3}, std::size_t{64}, tuning::kStreamWindow}) {
        for (const std::string& text : texts) {
          if (piece * 10000 < text.size()) continue;
          Pipe pipe;
          std::thread writer = write_in_pieces(pipe, text, piece);
          // The first bytes were read before, as the length's reader holds them.
          const std::size_t held = std::min<std::size_t>(text.size(), 2);
          std::string got(text.substr(0, held));
          std::vector<char> skipped(held);
          for (std::size_t done = 0; done < held;) {
            const long got = read(pipe.ends[0], skipped.data(), held - done);
            ASSERT_GT(got, 0);
            done += static_cast<std::size_t>(got);
          }
          {
            PipeRing windows(pipe.ends[0], got, 0, ahead);
            got = read_all(windows, bytes);
          }
          writer.join();
          EXPECT_EQ(got, text) << "ahead " << ahead << ", pieces of " << piece << ", windows of "
                               << bytes << ", " << text.size() << " bytes";
        }
      }
    }
  }
}

TEST(PipeRing, ReadNoFurtherThanAllowedAndLeaveTheRestInThePipe) {
  for (const bool ahead : {true, false}) {
    Pipe pipe;
    const std::string sent = "11 22 33 44 55\n";
    ASSERT_EQ(write(pipe.ends[1], sent.data(), sent.size()), static_cast<long>(sent.size()));
    std::string after;
    {
      PipeRing windows(pipe.ends[0], "", 0, ahead);
      // Two more entries of at least two bytes each, the last without its separator: 3 bytes.
      const std::span<const char> window = windows.next(64, 3);
      EXPECT_EQ(std::string(window.begin(), window.end()), "11 ");
      windows.release();
      after = windows.leftover();
    }
    // The writer still has the pipe open: nothing waits for bytes that are not there.
    std::array<char, 64> left{};
    const long got = read(pipe.ends[0], left.data(), left.size());
    EXPECT_EQ(after + std::string(left.data(), static_cast<std::size_t>(std::max(got, 0L))),
              "22 33 44 55\n")
        << "ahead " << ahead;
  }
}

}  // namespace
}  // namespace matchcount
