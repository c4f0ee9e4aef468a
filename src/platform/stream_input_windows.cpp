// Reading a pipe on Windows: directly, as the system offers nothing like moving its pages.
#include "platform/io.hpp"
#include "platform/stream_input.hpp"

namespace matchcount::platform {

StreamInput::StreamInput(int fd) : fd_(fd) {}

// The class is the POSIX one's, whose relay needs a destructor and a read that changes it.
StreamInput::~StreamInput() = default;

void StreamInput::close_relay() {}

long StreamInput::read_some(char* into,  // NOLINT(readability-make-member-function-const)
                            std::size_t size) {
  return platform::read_some(fd_, into, size);
}

}  // namespace matchcount::platform
