// Threads that stay for a whole run, each taking its part of one task after another.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "platform/threads.hpp"

namespace matchcount {

// Starting a thread for every task would cost its start each time, so a team starts its threads
// once. A part whose thread could not be started runs on the caller's.
class Team {
 public:
  // A team for tasks of `parts` parts: part 0 on the caller, each other on a thread of its own.
  explicit Team(unsigned parts);
  Team(const Team&) = delete;
  Team& operator=(const Team&) = delete;
  Team(Team&&) = delete;
  Team& operator=(Team&&) = delete;
  ~Team();

  [[nodiscard]] unsigned parts() const { return parts_; }

  // Runs task(0) to task(parts() - 1) and returns once all are done. Throws what the first part
  // to fail threw.
  void run(const std::function<void(unsigned part)>& task);

 private:
  void work(unsigned part);
  void run_part(unsigned part);

  unsigned parts_;
  // The caller runs part 0, on the first CPU; each thread pins itself to its part's. The caller
  // is pinned once the threads have started, which would otherwise inherit its one CPU.
  std::optional<platform::CpuPin> caller_pin_;
  platform::Mutex mutex_;
  platform::Condition changed_;
  const std::function<void(unsigned)>* task_ = nullptr;
  std::uint64_t round_ = 0;
  unsigned running_ = 0;
  bool stopping_ = false;
  std::vector<std::exception_ptr> failures_;
  std::vector<unsigned> unstarted_;
  std::vector<platform::Thread> threads_;
};

}  // namespace matchcount
