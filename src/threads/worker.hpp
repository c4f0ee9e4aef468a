// A thread that runs jobs in turn while the caller goes on with other work.
#pragma once

#include <deque>
#include <exception>
#include <functional>

#include "platform/threads.hpp"

namespace matchcount {

// The thread is started before there is work for it, as a new thread may wait a scheduler tick
// for a core. Where no thread can be started, each job runs at once on the caller's.
class Worker {
 public:
  explicit Worker(bool wanted);
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  Worker(Worker&&) = delete;
  Worker& operator=(Worker&&) = delete;
  // Waits for the job that is running; those not yet started are no longer wanted.
  ~Worker();

  void run(std::function<void()> job);

  // Waits for the jobs given so far, and throws what the first that failed threw.
  void wait();

 private:
  void work();

  platform::Mutex mutex_;
  platform::Condition changed_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::exception_ptr failed_;
  platform::Thread thread_;
};

}  // namespace matchcount
