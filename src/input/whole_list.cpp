// Every number of one input, read to its end by the road that suits it, counted or held.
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

Status read_windows_into(WindowSource& source, ListValues& values, Team& team) {
  WholeListSink sink(values, team);
  Status status = read_windows(source, sink, kEveryNumber, 0, team);
  source.release();
  return status;
}

Status read_sequentially(int fd, ListValues& values) {
  Reader reader(
      [fd](char* into, std::size_t bytes) { return platform::read_some(fd, into, bytes); });
  // Values counted within keys are counted a run at a time, so that no counter overflows.
  ListValues run(values.within());
  std::size_t count = 0;
  const Read stop = read_batches(reader, count, [&](std::span<const std::int32_t> batch) {
    if (!values.within()) return values.add(batch);
    run.add(batch);
    if (run.counted_values() > ListValues::kMostCounted - tuning::kBatch) values.take(run);
  });
  values.take(run);
  if (stop == Read::ended) return {};
  return reader.failure(stop);
}

}  // namespace

Status read_whole_list(int fd, ListValues& values, unsigned cpus) {
  if (cpus >= 2) {
    // A regular file of size 0 may yet hold text, as those the system makes up as it is read.
    if (const auto file = platform::regular_file(fd);
        file && file->size - file->offset >= tuning::kParallelBytes) {
      const unsigned parts = threads_for(cpus, file->size - file->offset);
      Team team(parts, Team::Placement::pinned, Team::Idle::spins);
      FileWindows source(
          [fd](char* into, std::size_t bytes, std::uint64_t offset) {
            return platform::read_at(fd, into, bytes, offset);
          },
          file->offset, file->size, parts);
      return read_windows_into(source, values, team);
    }
    if (platform::is_stream(fd)) {
      const unsigned parts = threads_for_pipe(cpus);
      Team team(parts, Team::Placement::pinned);
      PipeWindows source(fd, {}, 0, parts);
      return read_windows_into(source, values, team);
    }
  }
  return read_sequentially(fd, values);
}

}  // namespace matchcount
