// Threads with stacks of their own size, how many CPUs the process may run on, and keeping a
// thread on one of them, on POSIX systems: Linux has the calls for CPUs; elsewhere every thread
// runs where the scheduler puts it.
#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/threads.hpp"

#ifdef __linux__
#include <sched.h>
#endif

namespace matchcount::platform {
namespace {

// Enough for the deepest of the engine's tasks many times over, and for the sanitizers' larger
// frames.
constexpr std::size_t kThreadStack = std::size_t{1} << 20;

// A task that throws ends the program, as it would on a std::thread.
void* run_task(void* argument) noexcept {
  const std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(argument));
  (*task)();
  return nullptr;
}

}  // namespace

Thread::Thread(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  pthread_attr_t attributes;
  int failed = pthread_attr_init(&attributes);
  if (failed == 0) {
    failed = pthread_attr_setstacksize(
        &attributes,
        std::max<std::size_t>(kThreadStack, static_cast<std::size_t>(PTHREAD_STACK_MIN)));
    if (failed == 0) failed = pthread_create(&handle_, &attributes, run_task, owned.get());
    pthread_attr_destroy(&attributes);
  }
  if (failed != 0) throw std::system_error(failed, std::generic_category(), "pthread_create");
  // The thread's own now, which deletes it as it ends.
  [[maybe_unused]] const std::function<void()>* const started = owned.release();
  running_ = true;
}

void Thread::join() {
  const int failed = pthread_join(handle_, nullptr);
  if (failed != 0) throw std::system_error(failed, std::generic_category(), "pthread_join");
  running_ = false;
}

void Thread::detach() {
  const int failed = pthread_detach(handle_);
  if (failed != 0) throw std::system_error(failed, std::generic_category(), "pthread_detach");
  running_ = false;
}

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
