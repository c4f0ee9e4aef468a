// The whole run of matchcount-files: its command line, its two files, and the count they share.
#include "files/run.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <string>

#include "count/list_pairs.hpp"
#include "count/list_values.hpp"
#include "files/messages.hpp"
#include "files/options.hpp"
#include "input/whole_list.hpp"
#include "platform/io.hpp"
#include "platform/threads.hpp"
#include "threads/team.hpp"

namespace matchcount {
namespace {

// Parses the command line, then either writes the help or version text or counts. Counting opens
// both files before reading either, so a second file that cannot be opened is reported without
// first reading a long list. The first list is read whole before the second, because its keys may
// limit which of the second's values matter, and a team of threads then pairs the two. Messages go
// to error_fd; the status is 2 for a wrong command line and 1 for any other failure reported here.
constexpr std::string_view kName = "matchcount-files: ";

// One of the two files: its name, and its descriptor once open.
struct Input {
  std::string name;
  int fd = -1;

  Input() = default;
  // A copy would close the same descriptor a second time.
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  Input(Input&&) = delete;
  Input& operator=(Input&&) = delete;
  ~Input() {
    // Standard input's descriptor belongs to the caller and stays open. One that failed to open is
    // negative, and there is nothing to close.
    if (name != "-" && fd >= 0) platform::close_input(fd);
  }
};

// Opens both files, then reads each, and writes the count they share.
int count(const Options& options, int input_fd, int output_fd, int error_fd) {
  std::array<Input, 2> inputs;
  // Returns the exit status, so that a failing step can report and leave in one statement. A
  // failure to write the message itself is dropped, as the status still tells of it.
  const auto report = [&](const Failure& failure, std::string_view name) {
    static_cast<void>(
        platform::write_all(error_fd, std::string(kName) + file_message(failure, name) + "\n"));
    return 1;
  };
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    Input& input = inputs[i];
    input.name = options.files[i];
    input.fd = input.name == "-" ? input_fd : platform::open_input(input.name.c_str());
    // A failed open gives the error number negated: -2 stands for error 2. Returning here still
    // closes the other file if it was opened.
    if (input.fd < 0)
      return report(Failure{.kind = Failure::Kind::read_error, .error = -input.fd}, input.name);
  }
  // A request above the CPUs available is lowered to them: 64 threads on 8 CPUs become 8.
  const unsigned cpus = options.threads == 0
                            ? platform::available_cpus()
                            : std::min(options.threads, platform::available_cpus());
  ListValues first;
  if (const Status status = read_whole_list(inputs[0].fd, first, cpus); !status.ok())
    return report(status.failure(), inputs[0].name);
  // Where the first file's values are counted, only the second's within their keys can pair.
  ListValues second(first.counted() ? std::optional(first.counts().keys()) : std::nullopt);
  // The second list is built with the first one's keys, so this read cannot be moved ahead of the
  // first or run beside it.
  if (const Status status = read_whole_list(inputs[1].fd, second, cpus); !status.ok())
    return report(status.failure(), inputs[1].name);
  Team team(cpus);
  const std::uint64_t shared = pairs_of(first, second, team);
  const int error = platform::write_all(output_fd, std::to_string(shared) + "\n");
  // The name is left empty because the message for a write error does not use it.
  if (error != 0) return report(Failure{.kind = Failure::Kind::write_error, .error = error}, {});
  return 0;
}

}  // namespace

int run_files(std::span<const char* const> args, int input_fd, int output_fd, int error_fd) {
  const ParsedOptions parsed = parse_options(args);
  if (!parsed.error.empty()) {
    static_cast<void>(platform::write_all(
        error_fd, std::string(kName) + parsed.error +
                      "\nTry 'matchcount-files --help' for more information.\n"));
    return 2;
  }
  // Running out of memory while counting or building a text ends as a message and status 1, not as
  // an uncaught exception.
  try {
    if (parsed.options.action == Options::Action::count)
      return count(parsed.options, input_fd, output_fd, error_fd);
    const std::string text =
        parsed.options.action == Options::Action::help ? std::string(kFilesUsage) : files_version();
    const int error = platform::write_all(output_fd, text);
    if (error == 0) return 0;
    static_cast<void>(platform::write_all(
        error_fd,
        std::string(kName) +
            file_message(Failure{.kind = Failure::Kind::write_error, .error = error}, {}) + "\n"));
  } catch (const std::bad_alloc&) {
    static_cast<void>(platform::write_all(error_fd, std::string(kName) + "out of memory\n"));
  }
  // Reached when the help or version text could not be written, and after memory ran out.
  return 1;
}

}  // namespace matchcount
