// The whole run of the console program, from the first byte read to the exit status.
#include "tool/run.hpp"

#include <cstdint>
#include <new>
#include <string>

#include "input/lists.hpp"
#include "parse/failure.hpp"
#include "parse/reader.hpp"
#include "platform/io.hpp"
#include "tool/messages.hpp"

namespace matchcount {
namespace {

// Reads the length and both lists through reader, from input_fd, and counts their pairs into
// common; the length into size. Clears closing where the closing value is not to be read.
Status count(Reader& reader, int input_fd, std::int32_t& size, std::uint64_t& common,
             bool& closing) {
  const Read result = reader.next(size);
  if (result != Read::number) return reader.failure(result);
  if (size < 0)
    return Failure{
        .kind = Failure::Kind::negative, .line = reader.token_line(), .token = reader.token(true)};
  return count_lists(reader, input_fd, static_cast<std::size_t>(size), common, closing);
}

}  // namespace

int run(int input_fd, int output_fd, int error_fd) {
  std::int32_t size = 0;
  Status status;
  try {
    Reader reader([input_fd](char* into, std::size_t bytes) {
      return platform::read_some(input_fd, into, bytes);
    });
    std::uint64_t common = 0;
    bool closing = true;
    status = count(reader, input_fd, size, common, closing);
    if (status.ok()) {
      const int error = platform::write_all(output_fd, std::to_string(common));
      if (error == 0) {
        std::int32_t answer = 0;
        // Waits for the user's answer; whatever it is, the run is over.
        if (closing) static_cast<void>(reader.next(answer));
        return 0;
      }
      status = Failure{.kind = Failure::Kind::write_error, .error = error};
    }
  } catch (const std::bad_alloc&) {
    status = Failure{.kind = Failure::Kind::no_memory};
  }
  const std::string text = message(status.failure(), static_cast<std::uint64_t>(std::max(size, 0)));
  static_cast<void>(platform::write_all(error_fd, "matchcount: " + text + "\n"));
  return 1;
}

}  // namespace matchcount
