// The bytes of one part of a window, for a reader: whole tokens, cut where parts meet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace matchcount {

// Where the rest of a window's last token comes from, when it runs past the window: up to size
// of its bytes into `into`, 0 once it has ended, or the negated errno of a failed read.
using TokenRest = std::function<long(char* into, std::size_t size)>;

// Bytes at known offsets, such as a regular file's: up to size of them from `offset` into `into`;
// how many, 0 past the end, or the negated errno of a failed read. Safe to call from several
// threads at once.
using ReadAt = std::function<long(char* into, std::size_t size, std::uint64_t offset)>;

// A part's tokens are those whose first byte lies in it: it is read from its first byte, past
// the rest of a token that began in the part before, to its last, and on to the end of a token
// that runs past it. Parts that meet thus share no token and miss none.
class PartSource {
 public:
  PartSource() = default;

  // Aims it at the bytes from begin up to end of those that read_at gives, which must outlive
  // the reading: the first part of the lists if `first`, which starts at a token or whitespace
  // whatever the byte before it.
  void aim(const ReadAt& read_at, std::uint64_t begin, std::uint64_t end, bool first);
  // Aims it at bytes in memory, from begin up to end, which start at a token or whitespace: the
  // rest of a token that runs past end comes from `rest`, if there is one.
  void aim(const char* begin, const char* end, const TokenRest* rest);

  // For bytes in memory, those a reader may read where they lie: the part's first bytes up to a
  // token's start some way before its end, which it then gives as a source from there on; for
  // bytes read at offsets, none.
  std::span<const char> lend();

  // A reader's source: up to size bytes into `into`, 0 at the end of the part, or the negated
  // errno of a failed read, also of one that aim() made.
  long read(char* into, std::size_t size);

  // At which offset the next byte it reads lies, or 0 for bytes in memory.
  [[nodiscard]] std::uint64_t file_offset() const { return memory_ == nullptr ? next_ : 0; }

  // Whether the input ends in the part, at a Ctrl-Z read at offsets, where a system reads its
  // text so (platform::text_length): nothing after it is input.
  [[nodiscard]] bool ends_input() const { return ends_input_; }

 private:
  // How many of the `got` bytes read are text, noting where the input ends.
  long text_of(const char* bytes, long got);

  const ReadAt* read_at_ = nullptr;
  const char* memory_ =
      nullptr;  // the bytes of a window in memory, or nullptr for bytes at offsets
  const TokenRest* rest_ = nullptr;
  std::uint64_t next_ = 0;
  std::uint64_t end_ = 0;
  bool in_token_ = false;
  bool ends_input_ = false;
  long failed_ = 0;
};

}  // namespace matchcount
