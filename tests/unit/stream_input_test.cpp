// A stream's bytes come once, in order, as soon as they have arrived, and no more of them are
// taken than were asked for.
#include "platform/stream_input.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "test_pipe.hpp"

namespace matchcount::platform {
namespace {

using matchcount::Pipe;

TEST(StreamInput, TakesNoMoreThanAskedFromThePipe) {
  Pipe pipe;
  pipe.write_all("12345 67890\n");
  {
    StreamInput input(pipe.ends[0]);
    std::array<char, 4> got{};
    ASSERT_EQ(input.read_some(got.data(), got.size()), 4);
    EXPECT_EQ(std::string(got.data(), got.size()), "1234");
  }
  // What was not asked for is still in the pipe, for whoever reads it next.
  std::array<char, 64> rest{};
  ASSERT_EQ(read(pipe.ends[0], rest.data(), rest.size()), 8);
  EXPECT_EQ(std::string(rest.data(), 8), "5 67890\n");
}

TEST(StreamInput, GivesWhatHasArrivedWithoutWaitingForMore) {
  Pipe pipe;
  StreamInput input(pipe.ends[0]);
  std::vector<char> got(1 << 20);
  pipe.write_all("7 8");
  ASSERT_EQ(input.read_some(got.data(), got.size()), 3);
  pipe.write_all(" 9\n");
  ASSERT_EQ(input.read_some(got.data(), got.size()), 3);
  EXPECT_EQ(std::string(got.data(), 3), " 9\n");
  pipe.close_writer();
  EXPECT_EQ(input.read_some(got.data(), got.size()), 0);
}

TEST(StreamInput, GivesEveryByteOnceInOrder) {
  std::string text;
  for (int i = 0; text.size() < (std::size_t{3} << 20); ++i) text += std::to_string(i) + ' ';
  // Writes of part of a page to several pages, read in sizes from a few bytes to more than the
  // pipe holds.
  const std::vector<std::pair<std::size_t, std::size_t>> sizes{
      {100, 1 << 20}, {5000, 61}, {70000, 1 << 21}, {1 << 20, 777}};
  for (const auto& [piece, asked] : sizes) {
    Pipe pipe;
    std::thread writer([&pipe, &text, piece = piece] {
      for (std::size_t at = 0; at < text.size(); at += piece)
        pipe.write_all(std::string_view(text).substr(at, piece));
      pipe.close_writer();
    });
    StreamInput input(pipe.ends[0]);
    std::string got;
    std::vector<char> into(asked);
    for (long read = 0; (read = input.read_some(into.data(), into.size())) > 0;) {
      got.append(into.data(), static_cast<std::size_t>(read));
    }
    writer.join();
    EXPECT_TRUE(got == text) << "pieces of " << piece << ", reads of " << asked;
  }
}

TEST(StreamInput, ReadsAnythingElseDirectly) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fputs("1 2 3\n", file), 1);
  std::fflush(file);
  std::rewind(file);
  StreamInput input(fileno(file));
  std::array<char, 16> got{};
  ASSERT_EQ(input.read_some(got.data(), got.size()), 6);
  EXPECT_EQ(std::string(got.data(), 6), "1 2 3\n");
  EXPECT_EQ(input.read_some(got.data(), got.size()), 0);
  std::fclose(file);
}

}  // namespace
}  // namespace matchcount::platform
