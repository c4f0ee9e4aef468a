// The matchcount-files command: counts the values two files of integers share.
#include <span>

#include "files/run.hpp"
#include "platform/io.hpp"
#include "platform/memory.hpp"

int main(int argc, char** argv) {
  matchcount::platform::ignore_broken_pipe();
  // Runs come seconds or minutes apart, and the memory the last one gave back may be the host's
  // again by then: huge pages only while they come quickly.
  matchcount::platform::choose_page_size(matchcount::platform::PageSize::while_quick);
  const std::span<const char* const> args(argv, static_cast<std::size_t>(argc));
  return matchcount::run_files(args.subspan(1), 0, 1, 2);
}
