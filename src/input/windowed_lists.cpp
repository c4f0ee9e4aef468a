// Both lists read window by window, each window's parts at once on the threads of a team.
#include "input/windowed_lists.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "input/part_source.hpp"
#include "input/parts_in_order.hpp"
#include "parse/reader.hpp"
#include "tuning.hpp"

namespace matchcount {
namespace {

// One thread's share of a window: its part's bytes, read by a reader of its own.
struct PartReading {
  PartSource source;
  Reader reader{[this](char* into, std::size_t size) { return source.read(into, size); }};
  PartResult result;
};

class WindowedReading {
 public:
  WindowedReading(WindowSource& source, NumberSink& sink, std::uint64_t entries,
                  std::uint64_t lines_before, Team& team)
      : source_(source),
        sink_(sink),
        entries_(entries),
        lines_before_(lines_before),
        team_(team),
        window_(std::uint64_t{team.parts()} * tuning::kFirstFilePart) {
    for (unsigned p = 0; p < team.parts(); ++p) {
      parts_.push_back(std::make_unique<PartReading>());
      parts_.back()->reader.touch_buffer();
    }
  }

  Status read() {
    while (have_ < entries_ && !ended_) {
      Status status = read_window();
      if (!status.ok()) return status;
    }
    return {};
  }

 private:
  Status read_window() {
    // Each entry takes two bytes at least, a digit and a space, so a window shorter than twice
    // the entries still wanted holds nothing but entries; only the last windows of a file may
    // be longer, and never by more than kReadAhead. Where the sink keeps to fewer entries,
    // windows keep to those in the same way.
    const std::uint64_t only_entries = 2 * (entries_ - have_) - 1;
    const std::uint64_t kept = 2 * sink_.keep_to(have_) - 1;
    const std::uint64_t length = source_.open(
        std::min(window_, std::max<std::uint64_t>(kept, tuning::kReadAhead)), only_entries);
    if (length == 0) {
      if (source_.error() != 0)
        return Failure{.kind = Failure::Kind::read_error, .error = source_.error()};
      ended_ = true;
      if (entries_ == kEveryNumber) return {};
      return Failure{.kind = Failure::Kind::ended, .entry = have_};
    }
    sink_.open(have_, length <= kept);
    read_parts(length);
    std::vector<PartResult> results(parts_.size());
    std::ranges::transform(parts_, results.begin(), [](const auto& part) { return part->result; });
    const InOrder order = in_order(results, have_, entries_);
    if (order.failed) {
      PartReading& part = *parts_[*order.failed];
      Failure failure = part.reader.failure(part.result.stop, lines_before_ + order.lines);
      failure.entry = order.have;
      return failure;
    }
    if (order.ended && entries_ != kEveryNumber)
      return Failure{.kind = Failure::Kind::ended, .entry = order.have};
    ended_ = order.ended;
    lines_before_ += order.lines;
    sink_.close(order.taken);
    have_ = order.have;
    window_ = std::min<std::uint64_t>(4 * window_,
                                      std::uint64_t{team_.parts()} * tuning::kLargestFilePart);
    return {};
  }

  // Reads each part of the window opened, of `length` bytes, into the sink.
  void read_parts(std::uint64_t length) {
    std::vector<WindowSource::Duration> done(parts_.size());
    const auto started = std::chrono::steady_clock::now();
    const auto read_part = [&](unsigned p) {
      PartReading& part = *parts_[p];
      const std::uint64_t bytes = source_.aim(p, part.source);
      part.result = PartResult{};
      part.reader.restart(part.source.file_offset());
      part.reader.lend(part.source.lend());
      part.result.stop = sink_.read(p, part.reader, part.result.count,
                                    static_cast<double>(bytes) / static_cast<double>(length));
      if (part.result.stop == Read::ended) part.result.lines = part.reader.line() - 1;
      part.result.ends_input = part.source.ends_input();
      done[p] = std::chrono::steady_clock::now() - started;
    };
    if (source_.shared()) {
      team_.run(read_part);
    } else {
      for (unsigned p = 0; p < parts_.size(); ++p) read_part(p);
    }
    source_.took(done);
  }

  WindowSource& source_;
  NumberSink& sink_;
  std::uint64_t entries_;
  std::uint64_t lines_before_;
  Team& team_;
  std::vector<std::unique_ptr<PartReading>> parts_;
  std::uint64_t have_ = 0;  // entries read
  bool ended_ = false;      // whether the input has ended
  std::uint64_t window_;    // bytes the next window may take
};

}  // namespace

Status read_windows(WindowSource& source, NumberSink& sink, std::uint64_t entries,
                    std::uint64_t lines_before, Team& team) {
  return WindowedReading(source, sink, entries, lines_before, team).read();
}

}  // namespace matchcount
