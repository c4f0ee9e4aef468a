// Threads that stay for a whole run, each taking its part of one task after another.
#include "threads/team.hpp"

#include <algorithm>
#include <mutex>
#include <new>
#include <system_error>

namespace matchcount {

Team::Team(unsigned parts) : parts_(parts == 0 ? 1 : parts), failures_(parts_) {
  threads_.reserve(parts_ - 1);
  for (unsigned part = 1; part < parts_; ++part) {
    try {
      threads_.emplace_back([this, part] { work(part); });
    } catch (const std::system_error&) {
      unstarted_.push_back(part);
    } catch (const std::bad_alloc&) {
      unstarted_.push_back(part);
    }
  }
  if (parts_ > 1) caller_pin_.emplace(0);
}

Team::~Team() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (platform::Thread& thread : threads_) thread.join();
}

void Team::run_part(unsigned part) {
  try {
    (*task_)(part);
  } catch (...) {
    failures_[part] = std::current_exception();
  }
}

void Team::run(const std::function<void(unsigned part)>& task) {
  {
    const std::lock_guard lock(mutex_);
    task_ = &task;
    running_ = static_cast<unsigned>(threads_.size());
    ++round_;
  }
  changed_.notify_all();
  run_part(0);
  for (const unsigned part : unstarted_) run_part(part);
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return running_ == 0; });
    task_ = nullptr;
  }
  const auto failed = std::find_if(failures_.begin(), failures_.end(),
                                   [](const std::exception_ptr& failure) { return bool(failure); });
  if (failed != failures_.end()) {
    const std::exception_ptr first = *failed;
    std::fill(failures_.begin(), failures_.end(), nullptr);
    std::rethrow_exception(first);
  }
}

void Team::work(unsigned part) {
  const platform::CpuPin pin(part);
  std::uint64_t done = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || round_ != done; });
    if (stopping_) return;
    done = round_;
    lock.unlock();
    run_part(part);
    lock.lock();
    if (--running_ == 0) changed_.notify_all();
  }
}

}  // namespace matchcount
