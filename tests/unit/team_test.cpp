// A team of threads runs every part of every task, and hands back a part's failure.
#include "threads/team.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace matchcount {
namespace {

TEST(Team, RunsEveryPartOfTaskAfterTask) {
  for (const unsigned parts : {0U, 1U, 2U, 7U}) {
    Team team(parts);
    const unsigned expected = parts == 0 ? 1 : parts;
    ASSERT_EQ(team.parts(), expected);
    std::vector<int> runs(expected, 0);
    for (int round = 0; round < 200; ++round) {
      team.run([&](unsigned part) { ++runs[part]; });
    }
    EXPECT_EQ(runs, std::vector<int>(expected, 200)) << parts;
  }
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
    Team team(parts);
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
