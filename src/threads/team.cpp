// The one thread runner: threads started once, each taking its part of one task after another.
#include "threads/team.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

#include "threads/start_thread.hpp"
#include "tuning.hpp"

namespace matchcount {

// Runs two kinds of work on one set of threads: rounds, in which each part of a task runs once,
// and queued jobs, which one thread takes in order. A round begins when run() advances round_;
// each thread compares that with the last round it did, runs its part and counts running_ down to
// release the caller. Jobs and rounds do not overlap, as run() first lets the queue drain.
// Sleepers wait on one condition, while spinners watch atomics without the lock.
Team::Team(unsigned parts, Placement placement, Idle idle)
    : parts_(std::max(parts, 1U)),
      pinned_(placement == Placement::pinned),
      spin_(idle == Idle::spins ? tuning::kSpinWait : std::chrono::microseconds{0}),
      failures_(parts_) {
  threads_.reserve(parts_ - 1);
  for (unsigned part = 1; part < parts_; ++part) {
    if (auto thread = start_thread([this, part] { work(part); })) {
      if (threads_.empty()) {
        // The threads started so far read it as they wait.
        const std::lock_guard lock(mutex_);
        // The first thread that did start takes the jobs: if part 1 fails to start and part 2
        // succeeds, this is 2.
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
  notify();
  for (platform::Thread& thread : threads_) thread.join();
}

void Team::notify() {
  changes_.fetch_add(1, std::memory_order_release);
  changed_.notify_all();
}

template <class Ready>
void Team::spin_until(Ready ready) const {
  if (spin_.count() == 0) return;
  const auto until = std::chrono::steady_clock::now() + spin_;
  while (!ready() && std::chrono::steady_clock::now() < until) platform::pause();
}

template <class Ready>
void Team::await(std::unique_lock<platform::Mutex>& lock, Ready ready) {
  if (ready()) return;
  if (spin_.count() != 0) {
    // Read before the lock is released, so a change made right after the release already differs
    // from it and ends the spin.
    const std::uint64_t seen = changes_.load(std::memory_order_acquire);
    lock.unlock();
    spin_until([&] { return changes_.load(std::memory_order_acquire) != seen; });
    lock.lock();
  }
  changed_.wait(lock, ready);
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
    // A failed job's exception is not thrown here but kept for wait().
    await(lock, [this] { return jobs_.empty() && !job_running_; });
    task_ = &task;
    running_.store(static_cast<unsigned>(threads_.size()), std::memory_order_relaxed);
    // Comes after task_ and running_ are set: a thread that acquires the new round without the
    // lock then sees both.
    round_.fetch_add(1, std::memory_order_release);
  }
  notify();
  run_part(0);
  for (const unsigned part : unstarted_) run_part(part);
  const auto done = [this] { return running_.load(std::memory_order_acquire) == 0; };
  spin_until(done);
  if (!done()) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, done);
  }
  task_ = nullptr;
  // First by part number, not by time: if part 3 fails before part 1, part 1's exception is
  // thrown. The slots are emptied so that the next run starts without old failures.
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
  notify();
}

void Team::wait() {
  std::unique_lock lock(mutex_);
  await(lock, [this] { return jobs_.empty() && !job_running_; });
  // Taking the failure out lets jobs posted afterwards run again.
  if (job_failure_) std::rethrow_exception(std::exchange(job_failure_, nullptr));
}

void Team::run_job(std::unique_lock<platform::Mutex>& lock) {
  std::function<void()> job = std::move(jobs_.front());
  jobs_.pop_front();
  // After a failure, jobs are still taken off the queue but not run, so waiters see it empty.
  if (!job_failure_) {
    // Set under the same lock that took the job off, so no waiter finds the queue empty while the
    // job is still to run.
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
  notify();
}

void Team::work(unsigned part) {
  std::optional<platform::CpuPin> pin;
  if (pinned_) pin.emplace(part);
  std::uint64_t done = 0;
  for (;;) {
    // A new round is seen without the lock, so that the threads do not queue for it to start.
    const std::uint64_t seen = changes_.load(std::memory_order_acquire);
    spin_until([&] {
      return round_.load(std::memory_order_acquire) != done ||
             changes_.load(std::memory_order_acquire) != seen;
    });
    if (round_.load(std::memory_order_acquire) == done) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] {
        return stopping_ || round_.load(std::memory_order_acquire) != done ||
               (part == jobs_part_ && !jobs_.empty());
      });
      if (part == jobs_part_ && !jobs_.empty()) {
        run_job(lock);
        continue;
      }
      if (stopping_) return;
    }
    // No round is skipped, as run() returns only once every thread has counted itself out of the
    // current one.
    done = round_.load(std::memory_order_acquire);
    run_part(part);
    // fetch_sub gives the value before the subtraction, so 1 marks the last thread to finish.
    if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      // Under the lock, so that a caller about to sleep cannot miss it; and without counting as
      // a change, which would send the threads spinning for the next round to sleep.
      const std::lock_guard lock(mutex_);
      changed_.notify_all();
    }
  }
}

}  // namespace matchcount
