// Both lists read in windows, from a regular file or a pipe, each window in parts on every
// thread of a team, and grouped as they come.
#include "input/window_lists.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include "count/counting.hpp"
#include "count/counts.hpp"
#include "count/grouping.hpp"
#include "count/list.hpp"
#include "input/part_source.hpp"
#include "input/stream_windows.hpp"
#include "input/window_cuts.hpp"
#include "parse/digits.hpp"
#include "parse/messages.hpp"
#include "parse/reader.hpp"
#include "sizes.hpp"

namespace matchcount {
namespace {

// Numbers a thread reads before it groups them, while they are in its cache.
constexpr std::size_t kBatch = 4096;
// Entries grouped before their storage is handed to the groups.
constexpr std::size_t kFreed = std::size_t{1} << 16;
// Entries each list of a part reserves at first: 256 KiB.
constexpr std::size_t kFirstHeld = std::size_t{1} << 16;
// Room for more numbers than any part holds.
constexpr std::size_t kUnbounded = SIZE_MAX / sizeof(std::int32_t);

// One thread's share of the reading: its part of each window, and the numbers it holds.
struct Part {
  PartSource source;
  Reader reader{[this](char* into, std::size_t size) { return source.read(into, size); }};
  // The first list's numbers, then those that follow in its window. Both lists start below a
  // huge page, which would each hold much more than a short list's share of a thread. Once the
  // first list fills that, it takes a whole huge page: grown a little at a time, its first one
  // would stay in small pages, and cost a fault for each.
  List held{kUnbounded, kFirstHeld, sizes::kFirstReserve};
  List scratch{kUnbounded, kFirstHeld};  // a window's numbers that may run past the lists
  std::size_t held_before = 0;
  // The first list's numbers while they span few keys, counted rather than held; then the
  // second's within the first's keys.
  Counts counts;
  bool counting = true;
  std::size_t count = 0;    // numbers read in this window
  Read stop = Read::ended;  // what ended the part
  std::uint64_t lines = 0;  // line ends in the part, once read to its end
};

// Reads numbers into list until the reader stops at anything else; returns what stopped it.
Read read_into(Reader& reader, List& list) {
  for (;;) {
    const std::size_t room = list.room();
    const std::size_t got = reader.next_many(list.end(), room);
    list.added(got);
    if (got == room) continue;
    std::int32_t value = 0;
    const Read result = reader.next(value);
    if (result != Read::number) return result;
    list.push_back(value);
  }
}

// Reads numbers and hands them to take, a batch at a time while they are in cache, until the
// reader stops at anything else; adds to count how many, and returns what stopped it.
template <class Take>
Read read_batches(Reader& reader, std::size_t& count, Take take) {
  std::array<std::int32_t, kBatch> batch{};
  for (;;) {
    std::size_t got = reader.next_many(batch.data(), batch.size());
    Read result = Read::number;
    if (got < batch.size()) result = reader.next(batch[got]);
    if (result == Read::number && got < batch.size()) ++got;
    take(std::span<const std::int32_t>(batch.data(), got));
    count += got;
    if (result != Read::number) return result;
  }
}

// How a window's numbers are kept: as the first list's, counted while they span few keys where
// the window holds nothing else, or grouped at once as the second's, or apart until it is known
// which are entries.
enum class Keep { first, first_only, grouped, apart };

// The reading of both lists, window by window.
class WindowedLists {
 public:
  // Lists in the regular file fd from `from` on, or, if stream is given, in its windows.
  WindowedLists(int fd, platform::FilePosition from, StreamWindows* stream,
                std::uint64_t lines_before, std::size_t size, Team& team)
      : fd_(fd),
        from_(from),
        stream_(stream),
        lines_before_(lines_before),
        size_(size),
        team_(team),
        at_(from.offset),
        window_(std::uint64_t{team.parts()} * sizes::kFirstFilePart),
        cuts_(team.parts()) {
    for (unsigned p = 0; p < team.parts(); ++p) parts_.push_back(std::make_unique<Part>());
  }

  // Reads both lists and groups them; returns why it could not, or an empty string.
  std::string read() {
    while (have_ < 2 * size_) {
      std::string failure = read_window();
      if (!failure.empty()) return failure;
    }
    if (counting_) finish_counting();
    // The windows' memory goes back before the tally takes its own.
    if (stream_ != nullptr) stream_->release();
    for (const auto& part : parts_) {
      part->scratch.keep(0);
      part->scratch.release_room();
    }
    return {};
  }

  [[nodiscard]] std::uint64_t tally() {
    if (!counting_) {
      Counts second = std::move(parts_[0]->counts);
      for (std::size_t p = 1; p < parts_.size(); ++p) second.add(parts_[p]->counts);
      return first_counts_.pairs(second);
    }
    return counting_->tally(team_);
  }

 private:
  [[nodiscard]] std::string name(std::size_t index) const {
    return index < size_ ? entry(index + 1, "first") : entry(index - size_ + 1, "second");
  }

  std::string read_window() {
    // Each entry takes two bytes at least, a digit and a space, so a window shorter than twice
    // the entries still wanted holds nothing but entries; only the last windows of a file may be
    // longer, and never by more than kReadAhead. While the first list may be counted, windows
    // keep to its entries in the same way.
    const unsigned parts = team_.parts();
    const bool first_list = have_ < size_;
    const bool counted = first_list && counted_;
    const std::uint64_t only_lists = 2 * (2 * size_ - have_) - 1;
    const std::uint64_t shorter = counted ? 2 * (size_ - have_) - 1 : only_lists;
    const std::uint64_t bytes =
        std::min(window_, std::max<std::uint64_t>(shorter, sizes::kReadAhead));
    std::span<const char> memory;
    std::uint64_t length = 0;
    if (stream_ != nullptr) {
      // Nothing is read past the last entry, but the rest of a token that runs past a window.
      memory = stream_->next(std::min({bytes, only_lists, std::uint64_t{sizes::kStreamWindow}}),
                             only_lists);
      if (memory.empty() && stream_->error() != 0) return read_error(stream_->error());
      length = memory.size();
    } else {
      length = std::min(from_.size - at_, std::max<std::uint64_t>(parts, bytes));
    }
    if (length == 0) {
      return have_ < size_ ? ended_in_list(have_, size_, "first")
                           : ended_in_list(have_ - size_, size_, "second");
    }
    const bool only_entries = length <= shorter;
    Keep keep = Keep::apart;
    if (first_list) {
      keep = counted && only_entries ? Keep::first_only : Keep::first;
    } else if (only_entries) {
      keep = Keep::grouped;
    }
    if (stream_ != nullptr) {
      // Parts of the window in memory meet at whitespace, and the last reads on to the end of its
      // last token. A short window is all the first part's, and every part is read on the caller.
      const bool shared = memory.size() >= sizes::kSharedWindow;
      std::vector<const char*> cuts(parts + 1, memory.data() + memory.size());
      cuts[0] = memory.data();
      if (shared) {
        for (unsigned p = 1; p < parts; ++p) {
          cuts[p] = std::find_if(std::max(cuts[p - 1], memory.data() + memory.size() * p / parts),
                                 memory.data() + memory.size(), is_space);
        }
      }
      const auto read_share = [&](unsigned p) {
        parts_[p]->source.aim(cuts[p], cuts[p + 1],
                              cuts[p + 1] == cuts[parts] ? &token_rest_ : nullptr);
        if (keep == Keep::grouped) expect_share(p, cuts[p + 1] - cuts[p], memory.size());
        read_part(*parts_[p], p, keep);
      };
      if (shared) {
        team_.run(read_share);
      } else {
        for (unsigned p = 0; p < parts; ++p) read_share(p);
      }
    } else {
      const std::vector<std::uint64_t> cuts = cuts_.cut(at_, length);
      std::vector<WindowCuts::Duration> done(parts);
      const auto started = std::chrono::steady_clock::now();
      team_.run([&](unsigned p) {
        parts_[p]->source.aim(fd_, cuts[p], cuts[p + 1], cuts[p] == from_.offset);
        if (keep == Keep::grouped) expect_share(p, cuts[p + 1] - cuts[p], length);
        read_part(*parts_[p], p, keep);
        done[p] = std::chrono::steady_clock::now() - started;
      });
      cuts_.took(cuts, done);
    }
    // The parts' numbers are the entries from have_ on, in order, up to the first part that
    // stopped at anything but its end.
    std::vector<std::size_t> taken(parts, 0);
    std::size_t index = have_;
    for (unsigned p = 0; p < parts && index < 2 * size_; ++p) {
      Part& part = *parts_[p];
      taken[p] = std::min(part.count, 2 * size_ - index);
      index += taken[p];
      if (index == 2 * size_) break;
      if (part.stop != Read::ended) {
        return bad_token(part.reader, part.stop, name(index), lines_before_);
      }
      lines_before_ += part.lines;
    }
    if (first_list) {
      // How many of the first list's entries each part holds.
      std::vector<std::size_t> firsts(parts);
      std::size_t start = have_;
      for (unsigned p = 0; p < parts; ++p) {
        Part& part = *parts_[p];
        if (keep == Keep::first) {
          part.held.keep(part.held_before + taken[p]);
          part.held_before += start < size_ ? std::min(taken[p], size_ - start) : 0;
        }
        firsts[p] = part.held_before;
        start += taken[p];
      }
      if (keep == Keep::first_only) {
        counted_ = std::all_of(parts_.begin(), parts_.end(),
                               [](const auto& part) { return part->counting; });
      }
      if (index >= size_) group_first(firsts);
    } else if (keep == Keep::apart) {
      team_.run([&](unsigned p) {
        if (counting_) counting_->expect(p, taken[p]);
        take_second(*parts_[p], p, parts_[p]->scratch.entries().first(taken[p]));
      });
    }
    have_ = index;
    at_ += length;
    window_ = std::min<std::uint64_t>(4 * window_, std::uint64_t{parts} * sizes::kLargestFilePart);
    return {};
  }

  // Reads part number p of the window, where its source is aimed.
  void read_part(Part& part, unsigned p, Keep keep) {
    part.count = 0;
    part.lines = 0;
    part.reader.restart(part.source.file_offset());
    part.reader.lend(part.source.lend());
    if (keep == Keep::first) {
      part.held_before = part.held.size();
      part.stop = read_into(part.reader, part.held);
      part.count = part.held.size() - part.held_before;
    } else if (keep == Keep::first_only) {
      part.stop = read_batches(part.reader, part.count, [&](std::span<const std::int32_t> batch) {
        if (part.counting && part.counts.add(batch)) return;
        hold_counted(part);
        for (const std::int32_t value : batch) part.held.push_back(value);
      });
      part.held_before = part.held.size();
    } else if (keep == Keep::grouped) {
      part.stop = read_batches(part.reader, part.count, [&](std::span<const std::int32_t> batch) {
        take_second(part, p, batch);
      });
    } else {
      part.scratch.keep(0);
      part.stop = read_into(part.reader, part.scratch);
      part.count = part.scratch.size();
    }
    if (part.stop == Read::ended) part.lines = part.reader.line() - 1;
  }

  // Holds the values a part has counted, if it counts, and holds all it reads from then on.
  static void hold_counted(Part& part) {
    if (!part.counting) return;
    part.counting = false;
    part.counts.expand_into(part.held);
    part.counts = Counts();
  }

  // Part p, which holds `bytes` of the window's `length`, takes as large a share of the entries
  // still wanted, all of the second list: then its groups' last chunks shrink in time however
  // unevenly the windows are cut.
  void expect_share(unsigned p, std::uint64_t bytes, std::uint64_t length) {
    if (!counting_ || length == 0) return;
    const auto wanted = static_cast<double>(2 * size_ - have_);
    counting_->expect(p, static_cast<std::size_t>(wanted * static_cast<double>(bytes) /
                                                  static_cast<double>(length)));
  }

  // Takes values of the second list that part p read.
  void take_second(Part& part, unsigned p, std::span<const std::int32_t> values) {
    if (counting_) {
      counting_->add(p, values);
    } else {
      part.counts.add_within(values);
    }
  }

  // The list being grouped is whole: each part makes its groups ready, at once.
  void finish_counting() {
    team_.run([&](unsigned p) { counting_->finish_part(p); });
    counting_->finish();
  }

  // Counts the first list's values in one table, if they span few keys: those each part has
  // counted and the first `firsts` it holds. Returns whether they do.
  bool count_first(const std::vector<std::size_t>& firsts) {
    for (unsigned p = 0; p < parts_.size(); ++p) {
      const Part& part = *parts_[p];
      if (!part.counting || !first_counts_.add(part.counts) ||
          !first_counts_.add(part.held.entries().first(firsts[p]))) {
        return false;
      }
    }
    // Each part counts the second list's values in a table of the first list's keys, starting
    // with those it holds already.
    team_.run([&](unsigned p) {
      Part& part = *parts_[p];
      part.counts = Counts(first_counts_.keys());
      part.counts.add_within(part.held.entries().subspan(firsts[p]));
    });
    return true;
  }

  // The first list is whole: each part holds `firsts` of its entries, then perhaps some of the
  // second list's, and may have counted others.
  void group_first(std::vector<std::size_t> firsts) {
    const unsigned parts = team_.parts();
    if (count_first(firsts)) return;
    // Any values counted go back to the list, before the second list's that follow them.
    team_.run([&](unsigned p) {
      Part& part = *parts_[p];
      if (!part.counting) return;
      const auto held = part.held.entries();
      const std::vector<std::int32_t> second(held.begin() + static_cast<std::ptrdiff_t>(firsts[p]),
                                             held.end());
      part.held.keep(firsts[p]);
      hold_counted(part);
      firsts[p] = part.held.size();
      for (const std::int32_t value : second) part.held.push_back(value);
    });
    std::vector<KeyRange> ranges(parts);
    team_.run([&](unsigned p) {
      // The held lists are whole, and the last huge page of each may be mostly room.
      parts_[p]->held.release_room();
      if (firsts[p] != 0) ranges[p] = key_range(parts_[p]->held.entries().first(firsts[p]));
    });
    std::optional<KeyRange> range;
    for (unsigned p = 0; p < parts; ++p) {
      if (firsts[p] != 0) range = range ? joined(*range, ranges[p]) : ranges[p];
    }
    counting_ = std::make_unique<Counting>(range.value_or(KeyRange{}), size_, parts);
    // Each run of entries, once grouped, leaves its storage free for groups: the first list's
    // groups take little memory but its own. Each thread groups its share of the entries of all
    // parts, by its pace, whichever parts hold them: the parts' own shares followed the threads'
    // paces in windows long past.
    const std::uint64_t entries = std::accumulate(firsts.begin(), firsts.end(), std::uint64_t{0});
    const std::vector<std::uint64_t> shares = cuts_.cut(0, entries);
    team_.run([&](unsigned p) {
      counting_->expect(p, static_cast<std::size_t>(shares[p + 1] - shares[p]));
      std::uint64_t start = 0;  // where part q's entries lie among all
      for (unsigned q = 0; q < parts; ++q) {
        std::int32_t* const values = parts_[q]->held.data();
        const auto begin = static_cast<std::size_t>(std::max(start, shares[p]) - start);
        const auto end =
            static_cast<std::size_t>(std::clamp(shares[p + 1], start, start + firsts[q]) - start);
        // Runs keep to the part's own grid of kFreed entries, so that each gives whole chunks.
        for (std::size_t done = begin, run = 0; done < end; done += run) {
          run = std::min(kFreed - done % kFreed, end - done);
          counting_->add(p, {values + done, run});
          counting_->give(values + done, run * sizeof(std::int32_t));
        }
        start += firsts[q];
      }
    });
    finish_counting();
    counting_->start_second(size_, parts);
    team_.run([&](unsigned p) {
      Part& part = *parts_[p];
      counting_->add(p, part.held.entries().subspan(firsts[p]));
      counting_->give(part.held.data() + firsts[p],
                      (part.held.size() - firsts[p]) * sizeof(std::int32_t));
    });
  }

  int fd_;
  platform::FilePosition from_;
  StreamWindows* stream_;
  TokenRest token_rest_{
      [this](char* into, std::size_t size) { return stream_->read_token_rest(into, size); }};
  std::uint64_t lines_before_;
  std::size_t size_;
  Team& team_;
  std::vector<std::unique_ptr<Part>> parts_;
  std::unique_ptr<Counting> counting_;  // the groups, unless the lists are counted in tables
  Counts first_counts_;
  bool counted_ = true;   // whether every part still counts the first list
  std::size_t have_ = 0;  // entries read
  std::uint64_t at_;      // where the next window starts
  std::uint64_t window_;  // bytes the next window may take
  WindowCuts cuts_;       // where a file's next window is cut
};

}  // namespace

std::string count_file(int fd, platform::FilePosition from, std::uint64_t lines_before,
                       std::size_t size, Team& team, std::uint64_t& common) {
  WindowedLists lists(fd, from, nullptr, lines_before, size, team);
  std::string failure = lists.read();
  if (failure.empty()) common = lists.tally();
  return failure;
}

std::string count_stream(int fd, std::string& held, std::uint64_t held_offset,
                         std::uint64_t lines_before, std::size_t size, Team& team,
                         std::uint64_t& common) {
  StreamWindows stream(fd, held, held_offset);
  WindowedLists lists(fd, {0, 0}, &stream, lines_before, size, team);
  std::string failure = lists.read();
  if (failure.empty()) common = lists.tally();
  held = stream.rest();
  return failure;
}

}  // namespace matchcount
