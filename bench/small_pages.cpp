// Runs a command with transparent huge pages off for it and its children, so that the Linux
// binary takes the 4 KiB pages that a Windows process gets: bench/windows.py's reference for the
// share of the Windows builds' time that their pages cost.
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    (void)std::fputs("usage: matchcount-small-pages COMMAND [ARGUMENT]...\n", stderr);
    return 2;
  }
  // The system's own call takes its arguments as varargs.
  if (prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {  // NOLINT(cppcoreguidelines-pro-type-vararg)
    std::perror("matchcount-small-pages: prctl");
    return 1;
  }
  execvp(argv[1], argv + 1);
  std::perror("matchcount-small-pages: exec");
  return 127;
}
