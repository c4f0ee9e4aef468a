// What a failed run of matchcount says: the text of every message, after "matchcount: ".
#include "tool/messages.hpp"

#include <cstring>

#include "parse/quoted.hpp"

namespace matchcount {
namespace {

// "entry K of the first list", for an entry numbered from 0 through both lists.
std::string entry_name(std::uint64_t entry, std::uint64_t size) {
  const bool first = entry < size;
  return "entry " + std::to_string((first ? entry : entry - size) + 1) + " of the " +
         (first ? "first" : "second") + " list";
}

// Where the input ended: after how many of the entries of which list.
std::string ended(const Failure& failure, std::uint64_t size) {
  if (!failure.entry) return "input ended before the length";
  const std::uint64_t read = *failure.entry;
  const bool first = read < size;
  return "input ended after " + std::to_string(first ? read : read - size) + " of " +
         std::to_string(size) + (size == 1 ? " entry" : " entries") + " of the " +
         (first ? "first" : "second") + " list";
}

}  // namespace

std::string message(const Failure& failure, std::uint64_t size) {
  using Kind = Failure::Kind;
  const std::string where = "line " + std::to_string(failure.line) + ": ";
  const std::string item = failure.entry ? entry_name(*failure.entry, size) : "the length";
  switch (failure.kind) {
    case Kind::not_integer:
      return where + item + ": " + quote(failure.token) + " is not an integer";
    case Kind::out_of_range:
      return where + item + ": " + quote(failure.token) + " is out of range";
    case Kind::negative:
      return where + "the length: " + quote(failure.token) + " is negative";
    case Kind::ended:
      return ended(failure, size);
    case Kind::read_error:
      return std::string("read error: ") + std::strerror(failure.error);
    case Kind::write_error:
      return std::string("write error: ") + std::strerror(failure.error);
    case Kind::no_memory:
      break;
  }
  return "out of memory";
}

}  // namespace matchcount
