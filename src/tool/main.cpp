// The matchcount console program: counts the values two lists on standard input share.
#include "platform/io.hpp"
#include "platform/memory.hpp"
#include "tool/run.hpp"

int main() {
  matchcount::platform::ignore_broken_pipe();
  // Runs come seconds or minutes apart, and the memory the last one gave back may be the host's
  // again by then: huge pages only while they come quickly.
  matchcount::platform::choose_page_size(matchcount::platform::PageSize::while_quick);
  return matchcount::run(0, 1, 2);
}
