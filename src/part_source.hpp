// The bytes of one part of a regular file, for a reader: whole tokens, cut where parts meet.
#pragma once

#include <cstddef>
#include <cstdint>

namespace matchcount {

// A part's tokens are those whose first byte lies in it: it is read from its first byte, past
// the rest of a token that began in the part before, to its last, and on to the end of a token
// that runs past it. Parts that meet thus share no token and miss none.
class PartSource {
 public:
  PartSource() = default;

  // Aims it at the bytes of fd from begin up to end, the first part of its run if `first`.
  void aim(int fd, std::uint64_t begin, std::uint64_t end, bool first);

  // A reader's source: up to size bytes into `into`, 0 at the end of the part, or the negated
  // errno of a failed read, also of one that aim() made.
  long read(char* into, std::size_t size);

 private:
  int fd_ = -1;
  std::uint64_t next_ = 0;
  std::uint64_t end_ = 0;
  bool in_token_ = false;
  long failed_ = 0;
};

}  // namespace matchcount
