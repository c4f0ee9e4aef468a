// The windows' parts, cut anywhere, yield every entry once and in order, and the failure
// reported is the first in input order, as one reader reading the whole input finds it.
#include "input/windowed_lists.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "input/file_windows.hpp"
#include "input/number_sink.hpp"
#include "input/part_source.hpp"
#include "input/window_cuts.hpp"
#include "input/window_source.hpp"

namespace matchcount {
namespace {

// The bytes of text at known offsets, as a file's whose bytes from `failing` on cannot be read:
// a read stops short of them, and one that starts there fails with EIO.
ReadAt bytes_of(const std::string& text, std::size_t failing = SIZE_MAX) {
  return [&text, failing](char* into, std::size_t size, std::uint64_t offset) -> long {
    if (offset >= failing) return -EIO;
    if (offset >= text.size()) return 0;
    const std::size_t got = std::min({size, text.size() - offset, failing - offset});
    std::memcpy(into, text.data() + offset, got);
    return static_cast<long>(got);
  };
}

// Windows of bytes in memory, each cut into two parts where a test says: `cuts` holds, for each
// window, where it begins, where its second part begins, and where it ends.
class MemoryWindows final : public WindowSource {
 public:
  MemoryWindows(const std::string& text, std::vector<std::vector<std::uint64_t>> cuts)
      : read_at_(bytes_of(text)), cuts_(std::move(cuts)) {}

  std::uint64_t open(std::uint64_t /*bytes*/, std::uint64_t /*reach*/) override {
    if (next_ == cuts_.size()) return 0;
    open_ = cuts_[next_++];
    return open_.back() - open_.front();
  }
  [[nodiscard]] int error() const override { return 0; }
  [[nodiscard]] bool shared() const override { return true; }
  std::uint64_t aim(unsigned p, PartSource& part) override {
    part.aim(read_at_, open_[p], open_[p + 1], open_[p] == 0);
    return open_[p + 1] - open_[p];
  }
  void took(std::span<const Duration> /*done*/) override {}
  [[nodiscard]] std::vector<std::uint64_t> shares(std::uint64_t items) const override {
    return WindowCuts(2).cut(0, items);
  }
  void release() override {}

 private:
  ReadAt read_at_;
  std::vector<std::vector<std::uint64_t>> cuts_;
  std::size_t next_ = 0;
  std::vector<std::uint64_t> open_;
};

// Keeps each part's numbers, and the entries in the order the windows say.
class EntriesSink final : public NumberSink {
 public:
  explicit EntriesSink(std::uint64_t entries) : entries_(entries) {}

  [[nodiscard]] std::uint64_t keep_to(std::uint64_t have) const override { return entries_ - have; }
  void open(std::uint64_t /*have*/, bool /*only_entries*/) override {
    for (auto& part : parts_) part.clear();
  }
  Read read(unsigned p, Reader& reader, std::size_t& count, double /*share*/) override {
    for (;;) {
      std::int32_t value = 0;
      const Read result = reader.next(value);
      if (result != Read::number) return result;
      parts_[p].push_back(value);
      ++count;
    }
  }
  void close(std::span<const std::size_t> taken) override {
    for (std::size_t p = 0; p < taken.size(); ++p) {
      got.insert(got.end(), parts_[p].begin(),
                 parts_[p].begin() + static_cast<std::ptrdiff_t>(taken[p]));
    }
  }

  std::vector<std::int32_t> got;

 private:
  std::uint64_t entries_;
  std::vector<std::vector<std::int32_t>> parts_{2};
};

// What one reader reading the whole text finds: the entries, and the failure if there is one.
struct Found {
  std::vector<std::int32_t> entries;
  std::optional<Failure> failure;
};

Found read_whole(const std::string& text, std::uint64_t entries) {
  Found found;
  Reader reader([text, at = std::size_t{0}](char* into, std::size_t size) mutable {
    const std::size_t got = std::min(size, text.size() - at);
    std::memcpy(into, text.data() + at, got);
    at += got;
    return static_cast<long>(got);
  });
  while (found.entries.size() < entries) {
    std::int32_t value = 0;
    const Read result = reader.next(value);
    if (result != Read::number) {
      found.failure = reader.failure(result);
      found.failure->entry = found.entries.size();
      break;
    }
    found.entries.push_back(value);
  }
  return found;
}

void expect_same(const Status& status, const EntriesSink& sink, const Found& found,
                 const std::string& where) {
  ASSERT_EQ(status.ok(), !found.failure) << where;
  if (found.failure) {
    const Failure& failure = status.failure();
    EXPECT_EQ(failure.kind, found.failure->kind) << where;
    EXPECT_EQ(failure.entry, found.failure->entry) << where;
    EXPECT_EQ(failure.line, found.failure->line) << where;
    EXPECT_EQ(failure.token, found.failure->token) << where;
    // What came before the failure was taken in order, up to the window that holds it.
    EXPECT_TRUE(std::equal(sink.got.begin(), sink.got.end(), found.entries.begin())) << where;
  } else {
    EXPECT_EQ(sink.got, found.entries) << where;
  }
}

struct Case {
  std::string text;
  std::uint64_t entries;
};

const std::vector<Case> kCases{
    {"1 22 -333\n+4444 0005 6\n77 -0 8\n", 9},
    {"-5 17 -2147483648 2147483647\r\n  00000000000000000042 9", 6},
    {"1 2\n3 x7 5 6", 6},
    {"1 2 3 99999999999\n5 y", 6},
    {"11\n22\n33 -\n44 55 +z\n66", 6},
    {"1 2 3 4 5 6 7 8 9", 4},
    {"1 2 3 4 5 6 7 8 9 junk after 11", 9},
    {"1 2 3\n\n", 5},
};

TEST(WindowedLists, PartsCutAnywhereYieldTheEntriesAndTheFirstFailureInOrder) {
  Team team(2);
  for (const Case& c : kCases) {
    const Found found = read_whole(c.text, c.entries);
    const std::uint64_t size = c.text.size();
    // Two windows meeting at every place, the first cut into parts at every place too, the
    // second in its middle; and one window, cut at every place. No window is empty: that is the
    // end of the input.
    for (std::uint64_t meet = 1; meet <= size; ++meet) {
      for (std::uint64_t cut = 0; cut <= meet; ++cut) {
        std::vector<std::vector<std::uint64_t>> cuts{{0, cut, meet}};
        if (meet < size) cuts.push_back({meet, (meet + size) / 2, size});
        MemoryWindows windows(c.text, cuts);
        EntriesSink sink(c.entries);
        const Status status = read_windows(windows, sink, c.entries, 0, team);
        expect_same(status, sink, found,
                    '"' + c.text + "\" cut at " + std::to_string(cut) + " " + std::to_string(meet));
      }
    }
  }
}

TEST(WindowedLists, AFileReadThatFailsPartWayIsAReadError) {
  Team team(2);
  std::string text;
  for (int i = 0; i < 5000; ++i) text += std::to_string(i * 37 % 1000) + (i % 7 ? " " : "\n");
  for (const std::size_t failing :
       {std::size_t{0}, std::size_t{10}, text.size() / 2, text.size() - 3}) {
    FileWindows windows(bytes_of(text, failing), 0, text.size(), 2);
    EntriesSink sink(5000);
    const Status status = read_windows(windows, sink, 5000, 0, team);
    ASSERT_FALSE(status.ok()) << failing;
    EXPECT_EQ(status.failure().kind, Failure::Kind::read_error) << failing;
    EXPECT_EQ(status.failure().error, EIO) << failing;
  }
  // Where the bytes that cannot be read lie past the last entry, nothing fails.
  const std::string longer = text + " 1 2 3";
  FileWindows windows(bytes_of(longer, text.size() + 2), 0, longer.size(), 2);
  EntriesSink sink(5000);
  EXPECT_TRUE(read_windows(windows, sink, 5000, 0, team).ok());
  EXPECT_EQ(sink.got.size(), 5000U);
}

}  // namespace
}  // namespace matchcount
