// The whole run of the console program, from the first byte read to the exit status.
#include "tool/run.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "count/counting.hpp"
#include "count/grouping.hpp"
#include "count/list.hpp"
#include "input/window_lists.hpp"
#include "parse/messages.hpp"
#include "parse/reader.hpp"
#include "platform/io.hpp"
#include "platform/threads.hpp"
#include "sizes.hpp"
#include "threads/team.hpp"

namespace matchcount {
namespace {

// Reads the entries of the named list, numbered from first_entry in a list of total entries;
// returns why it could not, or an empty string.
std::string read_list(Reader& reader, const char* name, List& list, std::size_t first_entry,
                      std::size_t total) {
  while (list.size() < list.length()) {
    const std::size_t room = std::min(list.room(), list.length() - list.size());
    list.added(reader.next_many(list.end(), room));
    if (list.size() == list.length()) break;
    // Whatever stopped next_many, one token at a time.
    const std::size_t index = first_entry + list.size();
    std::int32_t value = 0;
    const Read result = reader.next(value);
    if (result == Read::ended) return ended_in_list(index, total, name);
    if (result != Read::number) return bad_token(reader, result, entry(index + 1, name));
    list.push_back(value);
  }
  return {};
}

// Reads the length and both lists from input_fd through reader, and counts their pairs into
// common; returns why it could not, or an empty string. Clears closing where the closing value
// is not to be read: a regular file has no user to wait for.
std::string count_lists(Reader& reader, int input_fd, std::uint64_t& common, bool& closing) {
  std::int32_t length = 0;
  const Read result = reader.next(length);
  if (result == Read::ended) return ended_before_length();
  if (result != Read::number) return bad_token(reader, result, "the length");
  if (length < 0) return negative_length(reader);
  const auto size = static_cast<std::size_t>(length);
  // Long lists in a regular file are read in parts at known offsets, and those from a pipe in
  // windows of what has arrived, on every CPU.
  const unsigned cpus = platform::available_cpus();
  if (size >= sizes::kParallelList && cpus >= 2) {
    if (const auto file = platform::regular_file(input_fd)) {
      closing = false;
      Team team(cpus, Team::Placement::pinned);
      return count_file(input_fd, {file->offset - reader.buffered(), file->size}, reader.line() - 1,
                        size, team, common);
    }
    if (platform::is_stream(input_fd)) {
      Team team(cpus, Team::Placement::pinned);
      std::string held(reader.unread());
      std::string failure = count_stream(input_fd, held, reader.source_offset() - held.size(),
                                         reader.line() - 1, size, team, common);
      // The closing value comes after what the windows read past the last entry.
      reader.replace_unread(held);
      return failure;
    }
  }
  // The team's thread groups each list as soon as it has been read, the second in two parts so
  // that most of it is grouped while the rest is read; then it and this thread share the tally.
  const std::size_t front = size - size / 4;
  List first(size);
  std::array<List, 2> second{List(front), List(size - front)};
  const std::array<std::size_t, 2> first_entry{0, front};
  std::unique_ptr<Counting> counting;
  Team team(size >= sizes::kParallelList ? 2 : 1);
  std::string failure = read_list(reader, "first", first, 0, size);
  if (!failure.empty() || size == 0) return failure;
  team.post([&] {
    Team alone(1);
    counting = std::make_unique<Counting>(first.entries(), key_range(first.entries()), size, alone);
    // The first list's own storage is free once it has been grouped.
    counting->give(first.data(), size * sizeof(std::int32_t));
  });
  for (std::size_t part = 0; part < second.size(); ++part) {
    failure = read_list(reader, "second", second[part], first_entry[part], size);
    if (!failure.empty()) return failure;
    team.post([&, part] {
      Team alone(1);
      counting->add_second(second[part].entries(), alone);
    });
  }
  team.wait();
  common = counting->tally(team);
  return {};
}

}  // namespace

int run(int input_fd, int output_fd, int error_fd) {
  std::string failure;
  try {
    Reader reader([input_fd](char* into, std::size_t size) {
      return platform::read_some(input_fd, into, size);
    });
    std::uint64_t common = 0;
    bool closing = true;
    failure = count_lists(reader, input_fd, common, closing);
    if (failure.empty()) {
      const int error = platform::write_all(output_fd, std::to_string(common));
      if (error == 0) {
        std::int32_t answer = 0;
        // Waits for the user's answer; whatever it is, the run is over.
        if (closing) reader.next(answer);
        return 0;
      }
      failure = write_error(error);
    }
  } catch (const std::bad_alloc&) {
    failure = out_of_memory();
  }
  platform::write_all(error_fd, "matchcount: " + failure + "\n");
  return 1;
}

}  // namespace matchcount
