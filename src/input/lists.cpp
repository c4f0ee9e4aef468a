// Both lists, read by the road that suits the input, and the pairs they share.
#include "input/lists.hpp"

#include <optional>
#include <string>

#include "input/file_windows.hpp"
#include "input/list_sink.hpp"
#include "input/pipe_windows.hpp"
#include "input/sequential_lists.hpp"
#include "input/threads_for.hpp"
#include "input/windowed_lists.hpp"
#include "platform/io.hpp"
#include "platform/threads.hpp"
#include "threads/team.hpp"
#include "tuning.hpp"

namespace matchcount {
namespace {

// Reads the lists from the source's windows into a sink of both lists, and counts their pairs.
// The team ends once they are counted, before the lists' memory goes back to the system: while
// its threads run, each block given back interrupts every CPU they run on.
Status count_windows(WindowSource& source, std::uint64_t lines_before, std::size_t size,
                     std::optional<Team>& team, std::uint64_t& common) {
  ListSink sink(size, *team, source);
  Status status = read_windows(source, sink, 2 * std::uint64_t{size}, lines_before, *team);
  if (!status.ok()) return status;
  sink.finish();
  source.release();
  common = sink.tally();
  team.reset();
  return {};
}

}  // namespace

Status count_lists(Reader& reader, int input_fd, std::size_t size, std::uint64_t& common,
                   bool& closing) {
  const unsigned cpus = platform::available_cpus();
  if (size >= tuning::kParallelList && cpus >= 2) {
    const std::uint64_t lines_before = reader.line() - 1;
    if (const auto file = platform::regular_file(input_fd)) {
      closing = false;
      const unsigned parts = threads_for(cpus, file->size - file->offset);
      std::optional<Team> team(std::in_place, parts, Team::Placement::pinned, Team::Idle::spins);
      FileWindows source(
          [input_fd](char* into, std::size_t bytes, std::uint64_t offset) {
            return platform::read_at(input_fd, into, bytes, offset);
          },
          file->offset - reader.buffered(), file->size, parts);
      return count_windows(source, lines_before, size, team, common);
    }
    if (platform::is_stream(input_fd)) {
      const unsigned parts = threads_for_pipe(cpus, 2 * std::uint64_t{size} * tuning::kEntryBytes);
      std::optional<Team> team(std::in_place, parts, Team::Placement::pinned);
      const std::string leftover(reader.leftover());
      PipeWindows source(input_fd, leftover, reader.source_offset() - leftover.size(), parts);
      Status status = count_windows(source, lines_before, size, team, common);
      // The closing value comes after what the windows read past the last entry.
      reader.replace_leftover(source.leftover());
      return status;
    }
  }
  return count_sequentially(reader, size, common);
}

}  // namespace matchcount
