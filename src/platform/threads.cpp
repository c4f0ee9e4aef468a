// How many CPUs the process may run on.
#include "platform/threads.hpp"

#include <bit>

#ifdef __linux__
#include <sched.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace matchcount::platform {

unsigned available_cpus() {
  unsigned cpus = 0;
#ifdef __linux__
  cpu_set_t set;
  // Pid 0 means the calling thread, so under a CpuPin that holds this counts 1; on failure cpus
  // stays 0 for the fallback below.
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = static_cast<unsigned>(CPU_COUNT(&set));
#elif defined(_WIN32)
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0) {
    // One set bit per CPU: a mask of 1011 in binary gives 3.
    cpus = static_cast<unsigned>(std::popcount(process));
  }
#endif
#if MATCHCOUNT_THREADS
  if (cpus == 0) cpus = std::thread::hardware_concurrency();
#endif
  // hardware_concurrency may itself return 0 when it cannot tell.
  return cpus == 0 ? 1 : cpus;
}

}  // namespace matchcount::platform
