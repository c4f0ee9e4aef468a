// Locks, how many CPUs the process may run on, and keeping a thread on one of them, on Windows.
#include <windows.h>

#include <bit>
#include <cstring>

#include "platform/threads.hpp"

namespace matchcount::platform {
namespace {

// The system's lock and condition variable are each one pointer, kept as such in the header,
// which leaves out the system's.
static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*));
PSRWLOCK srw_lock(void*& state) { return reinterpret_cast<PSRWLOCK>(&state); }  // NOLINT
PCONDITION_VARIABLE condition(void*& state) {
  return reinterpret_cast<PCONDITION_VARIABLE>(&state);  // NOLINT
}

}  // namespace

void Mutex::lock() { AcquireSRWLockExclusive(srw_lock(state_)); }
void Mutex::unlock() { ReleaseSRWLockExclusive(srw_lock(state_)); }
bool Mutex::try_lock() { return TryAcquireSRWLockExclusive(srw_lock(state_)) != 0; }

void Condition::notify_all() { WakeAllConditionVariable(condition(state_)); }
void Condition::sleep(Mutex& mutex) {
  SleepConditionVariableSRW(condition(state_), srw_lock(mutex.state_), INFINITE, 0);
}

unsigned available_cpus() {
  unsigned cpus = 0;
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0) {
    cpus = static_cast<unsigned>(std::popcount(process));
  }
#if MATCHCOUNT_THREADS
  if (cpus == 0) cpus = std::thread::hardware_concurrency();
#endif
  return cpus == 0 ? 1 : cpus;
}

CpuPin::CpuPin(unsigned index) {
  static_assert(sizeof(DWORD_PTR) <= sizeof allowed_);
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0) return;
  const auto count = static_cast<unsigned>(std::popcount(process));
  if (count < 2) return;
  // The index-th CPU of the mask, modulo their number.
  DWORD_PTR cpus = process;
  for (unsigned skipped = 0; skipped < index % count; ++skipped) cpus &= cpus - 1;
  const DWORD_PTR before = SetThreadAffinityMask(GetCurrentThread(), cpus & (~cpus + 1));
  if (before == 0) return;
  std::memcpy(allowed_.data(), &before, sizeof before);
  pinned_ = true;
}

CpuPin::~CpuPin() {
  if (!pinned_) return;
  DWORD_PTR before = 0;
  std::memcpy(&before, allowed_.data(), sizeof before);
  SetThreadAffinityMask(GetCurrentThread(), before);
}

}  // namespace matchcount::platform
