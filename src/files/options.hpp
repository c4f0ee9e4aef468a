// The command line of matchcount-files: its options and its two files.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace matchcount {

struct Options {
  enum class Action { count, help, version };
  Action action = Action::count;
  std::vector<std::string> files;  // the two files to count, "-" for standard input
  unsigned threads = 0;            // the most threads to use, or 0 for every CPU
};

// The options, or the usage error that the command line makes.
struct ParsedOptions {
  Options options;
  std::string error;  // empty if the command line is right
};

// Parses the arguments after the program's name, in the GNU style: options and operands in any
// order, "--" ending the options, long options by any unambiguous start of their names.
ParsedOptions parse_options(std::span<const char* const> args);

}  // namespace matchcount
