// A team of threads runs every part of every task, and hands back a part's failure.
#include "threads/team.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tuning.hpp"

namespace matchcount {
namespace {

constexpr Team::Idle kIdles[] = {Team::Idle::sleeps, Team::Idle::spins};

TEST(Team, RunsEveryPartOfTaskAfterTask) {
  for (const Team::Idle idle : kIdles) {
    for (const unsigned parts : {0U, 1U, 2U, 7U}) {
      Team team(parts, Team::Placement::anywhere, idle);
      const unsigned expected = parts == 0 ? 1 : parts;
      ASSERT_EQ(team.parts(), expected);
      std::vector<int> runs(expected, 0);
      for (int round = 0; round < 200; ++round) {
        team.run([&](unsigned part) { ++runs[part]; });
      }
      EXPECT_EQ(runs, std::vector<int>(expected, 200)) << parts;
    }
  }
}

TEST(Team, SpinningThreadsAndCallerWakeOnceTheyHaveFallenAsleep) {
  // Waits longer than the spin: the threads fall asleep waiting for the next task, the caller
  // waiting for a slow part, and a job posted to threads asleep.
  const auto longer = tuning::kSpinWait * 3;
  Team team(3, Team::Placement::anywhere, Team::Idle::spins);
  std::vector<int> runs(3, 0);
  for (int round = 0; round < 6; ++round) {
    team.run([&](unsigned part) {
      if (part == static_cast<unsigned>(round % 3)) std::this_thread::sleep_for(longer);
      ++runs[part];
    });
    if (round % 2 == 1) std::this_thread::sleep_for(longer);
  }
  EXPECT_EQ(runs, std::vector<int>(3, 6));
  std::this_thread::sleep_for(longer);
  int jobs = 0;
  team.post([&jobs] { ++jobs; });
  team.wait();
  EXPECT_EQ(jobs, 1);
}

TEST(Team, ThrowsWhatAPartThrewAndRunsOn) {
  Team team(4);
  std::atomic<int> done{0};
  EXPECT_THROW(team.run([&](unsigned part) {
    if (part == 2) throw std::runtime_error("part 2");
    ++done;
  }),
               std::runtime_error);
  EXPECT_EQ(done, 3);
  team.run([&](unsigned /*part*/) { ++done; });
  EXPECT_EQ(done, 7);
}

TEST(Team, KeepsEachPartOnACpuOfItsOwnAndGivesTheCallerBackEveryCpu) {
  const unsigned before = platform::available_cpus();
  if (before < 2) GTEST_SKIP() << "one CPU: nothing is pinned";
  {
    Team team(2, Team::Placement::pinned);
    std::vector<unsigned> seen(2, 0);
    team.run([&](unsigned part) { seen[part] = platform::available_cpus(); });
    EXPECT_EQ(seen, std::vector<unsigned>(2, 1));
  }
  EXPECT_EQ(platform::available_cpus(), before);
}

TEST(Team, RunsJobsInTurnWhileTheCallerGoesOn) {
  for (const unsigned parts : {1U, 2U, 3U}) {
    Team team(parts, Team::Placement::anywhere, kIdles[parts % 2]);
    std::string done;
    for (char job = 'a'; job <= 'e'; ++job) team.post([&done, job] { done += job; });
    team.wait();
    EXPECT_EQ(done, "abcde") << parts;
    // A task waits for the jobs posted before it.
    team.post([&done] { done += 'f'; });
    team.run([&](unsigned part) {
      if (part == 0) done += 'g';
    });
    EXPECT_EQ(done, "abcdefg") << parts;
  }
}

TEST(Team, HandsBackAFailedJobAndRunsNoneAfterIt) {
  for (const unsigned parts : {1U, 2U}) {
    Team team(parts);
    int after = 0;
    if (parts == 1) {
      // Without a thread of its own, a job runs on the caller at once.
      EXPECT_THROW(team.post([] { throw std::runtime_error("job"); }), std::runtime_error);
      continue;
    }
    team.post([] { throw std::runtime_error("job"); });
    team.post([&after] { ++after; });
    EXPECT_THROW(team.wait(), std::runtime_error);
    EXPECT_EQ(after, 0);
    team.post([&after] { ++after; });
    team.wait();
    EXPECT_EQ(after, 1);
  }
}

}  // namespace
}  // namespace matchcount
