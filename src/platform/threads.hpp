// Threads, locks and condition variables where the standard library has them, and stand-ins
// elsewhere whose threads never start, so that all work runs on the calling thread.
#pragma once

#include <system_error>

// The build says whether the standard library has threads: MinGW-w64's with the win32 thread
// model has none.
#ifndef MATCHCOUNT_THREADS
#define MATCHCOUNT_THREADS 1
#endif
#if MATCHCOUNT_THREADS
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace matchcount::platform {

#if MATCHCOUNT_THREADS
using Thread = std::thread;
using Mutex = std::mutex;
using Condition = std::condition_variable;
#else
// A thread that cannot be started, as starting one may fail anywhere.
class Thread {
 public:
  Thread() = default;
  template <class Function>
  explicit Thread(Function&& /*unused*/) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }
  [[nodiscard]] static bool joinable() { return false; }
  void join() {}
};
// With one thread nothing waits and nothing is contended.
class Mutex {
 public:
  void lock() {}
  void unlock() {}
  static bool try_lock() { return true; }
};
class Condition {
 public:
  template <class Lock, class Ready>
  void wait(Lock& /*unused*/, Ready /*unused*/) {}
  void notify_all() {}
};
#endif

// How many CPUs this process may run on: its affinity mask where the system has one; at least 1.
unsigned available_cpus();

}  // namespace matchcount::platform
