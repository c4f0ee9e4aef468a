// Threads, locks and condition variables where the standard library has them, the system's own
// locks on Windows, and stand-ins elsewhere whose threads never start, so that all work runs on
// the calling thread.
#pragma once

#include <array>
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
#ifndef _WIN32
#include <pthread.h>

#include <exception>
#include <functional>
#include <utility>
#endif
#endif

namespace matchcount::platform {

#if MATCHCOUNT_THREADS && defined(_WIN32)
using Thread = std::thread;
// Windows' own slim lock and condition variable, which wait within the process, where the C++
// runtime's wait on kernel objects, a call into the system (under Wine, a request to its server)
// each time a thread sleeps or wakes another.
class Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  Mutex(Mutex&&) = delete;
  Mutex& operator=(Mutex&&) = delete;
  ~Mutex() = default;

  void lock();
  void unlock();
  bool try_lock();

 private:
  friend class Condition;
  void* state_ = nullptr;  // the system's SRWLOCK, a pointer's size, free while zero
};
class Condition {
 public:
  Condition() = default;
  Condition(const Condition&) = delete;
  Condition& operator=(const Condition&) = delete;
  Condition(Condition&&) = delete;
  Condition& operator=(Condition&&) = delete;
  ~Condition() = default;

  template <class Ready>
  void wait(std::unique_lock<Mutex>& lock, Ready ready) {
    while (!ready()) sleep(*lock.mutex());
  }
  void notify_all();

 private:
  // Unlocks mutex, which the caller holds, until woken, and locks it again.
  void sleep(Mutex& mutex);
  void* state_ = nullptr;  // the system's CONDITION_VARIABLE, a pointer's size, zero at first
};
#elif MATCHCOUNT_THREADS
// A thread with a stack of kThreadStack bytes, where std::thread takes the system's default: on
// Linux 8 MiB, of which the C library gives back all but the last pages as each thread ends,
// one thread at a time. Joining a team of eight took 0.3 to 1.2 ms so, against 0.1 ms with 1 MiB
// stacks. Throws std::system_error where the thread cannot be started, as std::thread does.
class Thread {
 public:
  Thread() = default;
  explicit Thread(std::function<void()> task);
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  Thread(Thread&& other) noexcept
      : handle_(std::exchange(other.handle_, {})), running_(std::exchange(other.running_, false)) {}
  Thread& operator=(Thread&& other) noexcept {
    if (running_) std::terminate();
    handle_ = std::exchange(other.handle_, {});
    running_ = std::exchange(other.running_, false);
    return *this;
  }
  // As for std::thread, a thread still joinable here is a fault of the program.
  ~Thread() {
    if (running_) std::terminate();
  }

  [[nodiscard]] bool joinable() const { return running_; }
  void join();
  void detach();

 private:
  pthread_t handle_{};
  bool running_ = false;
};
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
  void detach() {}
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

// Tells the CPU that the thread spins waiting, so that it spends less on the loop and leaves the
// core to its other hardware thread.
inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// How many CPUs this process may run on: its affinity mask where the system has one; at least 1.
unsigned available_cpus();

// Keeps the calling thread on the index-th of the CPUs it may run on, modulo their number, for
// the pin's lifetime; then it may run on all of them again. Threads that wake each other are
// otherwise often drawn onto one CPU, and run there by turns for several milliseconds until the
// scheduler spreads them again. Where the system has no such call, or refuses it, the thread
// runs where the scheduler puts it.
class CpuPin {
 public:
  explicit CpuPin(unsigned index);
  CpuPin(const CpuPin&) = delete;
  CpuPin& operator=(const CpuPin&) = delete;
  CpuPin(CpuPin&&) = delete;
  CpuPin& operator=(CpuPin&&) = delete;
  ~CpuPin();

 private:
  // The CPUs the thread could run on before, in the system's own form.
  std::array<unsigned char, 128> allowed_{};
  bool pinned_ = false;
};

}  // namespace matchcount::platform
