// The one thread runner: threads started once, each taking its part of one task after another.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/threads.hpp"

namespace matchcount {

// Starting a thread for every task would cost its start each time, so a team starts its threads
// once, before there is work for them: a new thread may wait a scheduler tick for a core.
class Team {
 public:
  // Whether each thread, and the caller while the team lasts, keeps to a CPU of its own. Threads
  // that wake each other are otherwise often drawn onto one CPU, and run there by turns.
  enum class Placement { anywhere, pinned };
  // How a thread waits for the next task, and the caller for the others to finish one: asleep,
  // or first spinning a while, as a thread that sleeps takes a tenth of a millisecond or more to
  // wake on a virtual machine, longer than most waits between one task and the next. Spinning
  // pays only where nothing else needs the CPUs meanwhile: not where another process feeds the
  // team through a pipe.
  enum class Idle { sleeps, spins };

  // A team for tasks of `parts` parts: part 0 on the caller, each other on a thread of its own.
  // A part whose thread cannot be started runs on the caller.
  explicit Team(unsigned parts, Placement placement = Placement::anywhere,
                Idle idle = Idle::sleeps);
  Team(const Team&) = delete;
  Team& operator=(const Team&) = delete;
  Team(Team&&) = delete;
  Team& operator=(Team&&) = delete;
  // Waits for the job under way; jobs not yet started are no longer wanted.
  ~Team();

  [[nodiscard]] unsigned parts() const { return parts_; }

  // Runs task(0) to task(parts() - 1) and returns once all are done. Throws what the first part
  // to fail threw. Waits first for the jobs posted.
  void run(const std::function<void(unsigned part)>& task);

  // Runs job on the team's first thread while the caller goes on, after the jobs posted before
  // it; where the team has no thread, on the caller at once.
  void post(std::function<void()> job);
  // Waits for the jobs posted, and throws what the first that failed threw: a job may rely on
  // those before it, so none after it runs.
  void wait();

 private:
  void work(unsigned part);
  void run_part(unsigned part);
  // Tells every waiting thread that something changed, under the lock or not.
  void notify();
  // Spins until ready(), for as long as the team's threads spin.
  template <class Ready>
  void spin_until(Ready ready) const;
  // Waits, with the lock held, until ready(): spinning first with it released, where the team's
  // threads spin.
  template <class Ready>
  void await(std::unique_lock<platform::Mutex>& lock, Ready ready);
  // Runs the next job, with the lock released meanwhile.
  void run_job(std::unique_lock<platform::Mutex>& lock);

  unsigned parts_;
  bool pinned_;
  std::chrono::microseconds spin_;
  std::optional<platform::CpuPin> caller_pin_;
  platform::Mutex mutex_;
  platform::Condition changed_;
  std::atomic<std::uint64_t> changes_{0};  // counts notify(), for threads spinning unlocked
  // Each task in turn, run by every part.
  const std::function<void(unsigned)>* task_ = nullptr;
  std::atomic<std::uint64_t> round_{0};
  std::atomic<unsigned> running_{0};
  std::vector<std::exception_ptr> failures_;
  // The jobs posted, run in turn by the first thread.
  std::deque<std::function<void()>> jobs_;
  bool job_running_ = false;
  std::exception_ptr job_failure_;
  unsigned jobs_part_ = 0;
  bool stopping_ = false;
  std::vector<unsigned> unstarted_;
  std::vector<platform::Thread> threads_;
};

// Part `part` of `parts` about equal runs of values, in order: that part's share.
template <class Value>
std::span<const Value> share_of(std::span<const Value> values, unsigned part, unsigned parts) {
  const std::size_t begin = values.size() * part / parts;
  return values.subspan(begin, values.size() * (part + 1) / parts - begin);
}

}  // namespace matchcount
