// What matchcount-files says: its usage, its version, and the text of every message.
#include "files/messages.hpp"

#include <cstring>

#include "parse/quoted.hpp"

namespace matchcount {

// Holds the fixed texts and turns a Failure into a single message. The failure's kind picks the
// wording: faults in a file's contents are placed by name and line, system errors are spelled out
// from their error number, and the remaining kinds share one text. A message carries neither the
// program's name nor a newline, so the caller adds both.
const std::string_view kFilesUsage =
    "Usage: matchcount-files [OPTION]... FILE1 FILE2\n"
    "Write how many values FILE1 and FILE2 have in common, pairing equal values one to\n"
    "one: the size of their multiset intersection.\n"
    "\n"
    "Each file holds whitespace-separated decimal integers from -2147483648 to\n"
    "2147483647, any number of them. With FILE '-', read standard input, for one of\n"
    "the two files at most.\n"
    "\n"
    "  -j, --threads=N  use at most N threads (default: every CPU it may use)\n"
    "  -h, --help       display this help and exit\n"
    "      --version    output version information and exit\n"
    "\n"
    "Exit status is 0 if the count is written, 1 if a file cannot be read or holds\n"
    "anything but such integers, and 2 if the command line is wrong.\n";

std::string files_version() {
  // MATCHCOUNT_VERSION must be a string literal, as it is joined to its neighbours at compile
  // time.
  return "matchcount-files " MATCHCOUNT_VERSION
         "\n"
         "Copyright (c) 2026 The matchcount developers\n"
         "License MIT: <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string file_message(const Failure& failure, std::string_view name) {
  using Kind = Failure::Kind;
  const std::string where = std::string(name) + ":" + std::to_string(failure.line) + ": ";
  switch (failure.kind) {
    case Kind::not_integer:
      return where + quote(failure.token) + " is not an integer";
    case Kind::out_of_range:
      return where + quote(failure.token) + " is out of range";
    case Kind::read_error:
      return std::string(name) + ": " + std::strerror(failure.error);
    case Kind::write_error:
      return std::string("write error: ") + std::strerror(failure.error);
    // With no default, a compiler that checks switches over enums can warn of a kind added without
    // a case.
    case Kind::negative:
    case Kind::ended:
    case Kind::no_memory:
      break;
  }
  return "out of memory";
}

}  // namespace matchcount
