// The one thread runner: threads started once, each taking its part of one task after another.
#include "threads/team.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

#include "threads/start_thread.hpp"

namespace matchcount {

Team::Team(unsigned parts, Placement placement)
    : parts_(std::max(parts, 1U)), pinned_(placement == Placement::pinned), failures_(parts_) {
  threads_.reserve(parts_ - 1);
  for (unsigned part = 1; part < parts_; ++part) {
    if (auto thread = start_thread([this, part] { work(part); })) {
      if (threads_.empty()) {
        // The threads started so far read it as they wait.
        const std::lock_guard lock(mutex_);
        jobs_part_ = part;
      }
      threads_.push_back(std::move(*thread));
    } else {
      unstarted_.push_back(part);
    }
  }
  // Once the threads have started, which would otherwise inherit its one CPU.
  if (pinned_ && parts_ > 1) caller_pin_.emplace(0);
}

Team::~Team() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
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
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.empty() && !job_running_; });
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
  const auto failed = std::ranges::find_if(
      failures_, [](const std::exception_ptr& failure) { return bool(failure); });
  if (failed != failures_.end()) {
    const std::exception_ptr first = *failed;
    std::ranges::fill(failures_, nullptr);
    std::rethrow_exception(first);
  }
}

void Team::post(std::function<void()> job) {
  if (threads_.empty()) {
    job();
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  changed_.notify_all();
}

void Team::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return jobs_.empty() && !job_running_; });
  if (job_failure_) std::rethrow_exception(std::exchange(job_failure_, nullptr));
}

void Team::run_job(std::unique_lock<platform::Mutex>& lock) {
  std::function<void()> job = std::move(jobs_.front());
  jobs_.pop_front();
  if (!job_failure_) {
    job_running_ = true;
    lock.unlock();
    std::exception_ptr failure;
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    job_running_ = false;
    job_failure_ = failure;
  }
  changed_.notify_all();
}

void Team::work(unsigned part) {
  std::optional<platform::CpuPin> pin;
  if (pinned_) pin.emplace(part);
  std::uint64_t done = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] {
      return stopping_ || round_ != done || (part == jobs_part_ && !jobs_.empty());
    });
    if (part == jobs_part_ && !jobs_.empty()) {
      run_job(lock);
      continue;
    }
    if (stopping_) return;
    done = round_;
    lock.unlock();
    run_part(part);
    lock.lock();
    if (--running_ == 0) changed_.notify_all();
  }
}

}  // namespace matchcount
