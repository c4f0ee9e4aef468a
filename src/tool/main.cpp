// The matchcount console program: counts the values two lists on standard input share.
#include "platform/io.hpp"
#include "tool/run.hpp"

int main() {
  matchcount::platform::ignore_broken_pipe();
  return matchcount::run(0, 1, 2);
}
