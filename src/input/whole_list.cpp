// Every number of one input, read to its end by the road that suits it, held in one list.
#include "input/whole_list.hpp"

#include "input/file_windows.hpp"
#include "input/pipe_windows.hpp"
#include "input/read_numbers.hpp"
#include "input/threads_for.hpp"
#include "input/whole_list_sink.hpp"
#include "input/windowed_lists.hpp"
#include "parse/reader.hpp"
#include "platform/io.hpp"
#include "threads/team.hpp"
#include "tuning.hpp"

namespace matchcount {
namespace {

Status read_windows_into(WindowSource& source, List& list, Team& team) {
  WholeListSink sink(list, team);
  Status status = read_windows(source, sink, kEveryNumber, 0, team);
  source.release();
  return status;
}

Status read_sequentially(int fd, List& list) {
  Reader reader(
      [fd](char* into, std::size_t bytes) { return platform::read_some(fd, into, bytes); });
  const Read stop = read_into(reader, list);
  if (stop == Read::ended) return {};
  return reader.failure(stop);
}

}  // namespace

Status read_whole_list(int fd, List& list, unsigned cpus) {
  if (cpus >= 2) {
    // A regular file of size 0 may yet hold text, as those the system makes up as it is read.
    if (const auto file = platform::regular_file(fd);
        file && file->size - file->offset >= tuning::kParallelBytes) {
      const unsigned parts = threads_for(cpus, file->size - file->offset);
      Team team(parts, Team::Placement::pinned);
      FileWindows source(
          [fd](char* into, std::size_t bytes, std::uint64_t offset) {
            return platform::read_at(fd, into, bytes, offset);
          },
          file->offset, file->size, parts);
      return read_windows_into(source, list, team);
    }
    if (platform::is_stream(fd)) {
      Team team(cpus, Team::Placement::pinned);
      PipeWindows source(fd, {}, 0, cpus);
      return read_windows_into(source, list, team);
    }
  }
  return read_sequentially(fd, list);
}

}  // namespace matchcount
