// The bytes of one part of a window, for a reader: whole tokens, cut where parts meet.
#include "input/part_source.hpp"

#include <algorithm>
#include <array>

#include "parse/digits.hpp"
#include "parse/reader.hpp"
#include "platform/io.hpp"

namespace matchcount {

void PartSource::aim(const char* begin, const char* end, const TokenRest* rest) {
  memory_ = begin;
  rest_ = rest;
  next_ = 0;
  end_ = static_cast<std::uint64_t>(end - begin);
  in_token_ = false;
  ends_input_ = false;
  failed_ = 0;
}

long PartSource::text_of(const char* bytes, long got) {
  const auto text = static_cast<long>(platform::text_length(bytes, static_cast<std::size_t>(got)));
  if (text < got) ends_input_ = true;
  return text;
}

std::span<const char> PartSource::lend() {
  // The reader's own loop looks a few bytes past a number, and the scan 16 bytes past the end:
  // both stay in the part.
  constexpr std::uint64_t kMargin = 2 * kPadding + 64;
  if (memory_ == nullptr || end_ - next_ < 2 * kMargin) return {};
  std::uint64_t cut = end_ - kMargin;
  while (cut > next_ && !(is_space(memory_[cut - 1]) && !is_space(memory_[cut]))) --cut;
  if (cut == next_) return {};
  const std::span<const char> lent(memory_ + next_, static_cast<std::size_t>(cut - next_));
  next_ = cut;
  return lent;
}

void PartSource::aim(const ReadAt& read_at, std::uint64_t begin, std::uint64_t end, bool first) {
  memory_ = nullptr;
  read_at_ = &read_at;
  next_ = begin;
  end_ = end;
  in_token_ = false;
  ends_input_ = false;
  failed_ = 0;
  if (first || begin == 0) return;
  // Past the rest of a token that the part before holds, if one runs into this part. The input
  // ends there if that token does at a Ctrl-Z, or the byte before the part is one.
  std::array<char, 256> block{};
  const long before = read_at(block.data(), 1, begin - 1);
  if (before > 0 && platform::text_length(block.data(), 1) == 0) ends_input_ = true;
  if (before <= 0 || ends_input_ || is_space(block[0])) {
    failed_ = std::min(before, 0L);
    return;
  }
  while (next_ < end_) {
    const long got =
        read_at(block.data(), std::min<std::uint64_t>(block.size(), end_ - next_), next_);
    if (got <= 0) {
      failed_ = std::min(got, 0L);
      return;
    }
    const auto text =
        static_cast<long>(platform::text_length(block.data(), static_cast<std::size_t>(got)));
    auto* const taken = block.begin() + text;
    auto* const space = std::find_if(block.begin(), taken, is_space);
    next_ += static_cast<std::uint64_t>(space - block.begin());
    if (space != taken) return;
    if (text < got) {
      ends_input_ = true;
      return;
    }
  }
}

long PartSource::read(char* into, std::size_t size) {
  if (memory_ != nullptr) {
    if (next_ == end_) return in_token_ && rest_ != nullptr ? (*rest_)(into, size) : 0;
    const auto got = static_cast<std::size_t>(std::min<std::uint64_t>(size, end_ - next_));
    std::copy_n(memory_ + next_, got, into);
    next_ += got;
    in_token_ = !is_space(into[got - 1]);
    return static_cast<long>(got);
  }
  if (failed_ < 0) return failed_;
  if (ends_input_) return 0;
  if (next_ < end_) {
    long got = (*read_at_)(into, std::min<std::uint64_t>(size, end_ - next_), next_);
    if (got > 0) {
      got = text_of(into, got);
      next_ += static_cast<std::uint64_t>(got);
      if (got > 0) in_token_ = !is_space(into[got - 1]);
    }
    return got;
  }
  if (!in_token_) return 0;
  // The rest of the token that runs past the part, a little at a time: a reader needs no more
  // than it shows of one that is not a number.
  const long got = (*read_at_)(into, std::min<std::size_t>(size, kShown + 1), next_);
  if (got <= 0) return got;
  // A Ctrl-Z past the token's end lies in a later part, and ends the input there.
  const auto text = static_cast<long>(platform::text_length(into, static_cast<std::size_t>(got)));
  const auto kept = std::find_if(into, into + text, is_space) - into;
  next_ += static_cast<std::uint64_t>(kept);
  if (kept == text && text < got) ends_input_ = true;
  in_token_ = kept == got;
  return kept;
}

}  // namespace matchcount
