// The matchcount-files command: counts the values two files of integers share.
#include <span>

#include "files/run.hpp"
#include "platform/io.hpp"

int main(int argc, char** argv) {
  matchcount::platform::ignore_broken_pipe();
  const std::span<const char* const> args(argv, static_cast<std::size_t>(argc));
  return matchcount::run_files(args.subspan(1), 0, 1, 2);
}
