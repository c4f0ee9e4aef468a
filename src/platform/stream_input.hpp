// Reading a pipe without keeping its writer waiting: its pages are moved into a pipe of our own,
// and copied out of that.
#pragma once

#include <cstddef>

namespace matchcount::platform {

// Reads a stream. Where the system can, a pipe's bytes are first moved, page by page and without
// being copied, into a private pipe, and copied out of that: copied straight out of the writer's
// pipe, they would hold its lock, and keep the writer spinning on it, for the whole copy.
// Anything else is read directly. One read at a time.
class StreamInput {
 public:
  explicit StreamInput(int fd);
  ~StreamInput();  // NOLINT(performance-trivially-destructible): trivial on Windows alone
  StreamInput(const StreamInput&) = delete;
  StreamInput& operator=(const StreamInput&) = delete;
  StreamInput(StreamInput&&) = delete;
  StreamInput& operator=(StreamInput&&) = delete;

  [[nodiscard]] int fd() const { return fd_; }

  // Reads up to size bytes into `into`, taking no more than that from the stream: returns how
  // many, 0 at the end of the input, or the negated errno of a failed read. Interrupted reads
  // are retried.
  long read_some(char* into, std::size_t size);

 private:
  // Reads directly from now on.
  void close_relay();

  int fd_;
  int relay_out_ = -1;  // the private pipe's ends
  int relay_in_ = -1;
};

}  // namespace matchcount::platform
