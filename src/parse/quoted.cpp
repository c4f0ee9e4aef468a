// A bad token as a message shows it.
#include "parse/quoted.hpp"

#include "parse/failure.hpp"

namespace matchcount {

// Wraps a token in quotes, taking bytes as unsigned so that one above 0x7f still indexes hex
// within its sixteen digits: 0xe9 becomes \xe9.
std::string quote(std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (const char c : text.substr(0, kShown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      quoted += c;
    } else {
      quoted += "\\x";
      quoted += hex[byte >> 4];
      quoted += hex[byte & 15];
    }
  }
  // Tests the uncut length, so a token of exactly kShown bytes gets no dots.
  if (text.size() > kShown) quoted += "...";
  return quoted + '"';
}

}  // namespace matchcount
