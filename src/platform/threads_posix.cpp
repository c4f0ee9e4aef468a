// How many CPUs the process may run on, and keeping a thread on one of them, on POSIX systems:
// Linux has the calls; elsewhere every thread runs where the scheduler puts it.
#include <cstring>

#include "platform/threads.hpp"

#ifdef __linux__
#include <sched.h>
#endif

namespace matchcount::platform {

unsigned available_cpus() {
  unsigned cpus = 0;
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = static_cast<unsigned>(CPU_COUNT(&set));
#endif
#if MATCHCOUNT_THREADS
  if (cpus == 0) cpus = std::thread::hardware_concurrency();
#endif
  return cpus == 0 ? 1 : cpus;
}

CpuPin::CpuPin([[maybe_unused]] unsigned index) {
#ifdef __linux__
  static_assert(sizeof(cpu_set_t) <= sizeof allowed_);
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  const auto count = static_cast<unsigned>(CPU_COUNT(&allowed));
  if (count < 2) return;
  unsigned seen = 0;
  for (unsigned cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed) == 0 || seen++ != index % count) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0) {
      std::memcpy(allowed_.data(), &allowed, sizeof allowed);
      pinned_ = true;
    }
    return;
  }
#endif
}

CpuPin::~CpuPin() {
#ifdef __linux__
  if (!pinned_) return;
  cpu_set_t allowed;
  std::memcpy(&allowed, allowed_.data(), sizeof allowed);
  sched_setaffinity(0, sizeof allowed, &allowed);
#endif
}

}  // namespace matchcount::platform
