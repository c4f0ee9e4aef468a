#include <csignal>

#include "matchcount.hpp"

int main() {
#ifdef SIGPIPE
  // A reader that has gone away is a failed write, reported like any other.
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
#endif
  return matchcount::run(0, 1, 2);
}
