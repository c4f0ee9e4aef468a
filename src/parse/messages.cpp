// What a failed run says: the text of every message, after "matchcount: ".
#include "parse/messages.hpp"

#include <algorithm>
#include <cstring>

namespace matchcount {

// Builds each failure message as a string and leaves printing it to the caller. Messages about a
// token take it from the Reader, so they must be made before the reader moves on to another token.
// Input bytes go through quote(), which leaves only printable ASCII.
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
  if (text.size() > kShown) quoted += "...";
  return quoted + '"';
}

std::string bad_token(Reader& reader, Read result, std::string_view item,
                      std::uint64_t lines_before) {
  // Answered before the token is touched: after a failed read it may be incomplete.
  if (result == Read::failed) return read_error(reader.error());
  // An out-of-range token is shown as its sign and digits alone; any other runs to the next
  // whitespace, which may take further reads.
  const bool number = result == Read::out_of_range;
  return "line " + std::to_string(lines_before + reader.token_line()) + ": " + std::string(item) +
         ": " + quote(reader.token(number)) + (number ? " is out of range" : " is not an integer");
}

std::string negative_length(Reader& reader) {
  // The length was read as a number, so token(true) yields just its sign and digits, such as -5.
  return "line " + std::to_string(reader.token_line()) +
         ": the length: " + quote(reader.token(true)) + " is negative";
}

std::string ended_before_length() { return "input ended before the length"; }

std::string ended_in_list(std::size_t given, std::size_t total, std::string_view list) {
  // The noun follows the total, not the count given: "0 of 1 entry", "1 of 3 entries".
  return "input ended after " + std::to_string(given) + " of " + std::to_string(total) +
         (total == 1 ? " entry" : " entries") + " of the " + std::string(list) + " list";
}

std::string read_error(int error) { return std::string("read error: ") + std::strerror(error); }

std::string write_error(int error) { return std::string("write error: ") + std::strerror(error); }

std::string out_of_memory() { return "out of memory"; }

std::string entry(std::size_t number, std::string_view list) {
  return "entry " + std::to_string(number) + " of the " + std::string(list) + " list";
}

}  // namespace matchcount
