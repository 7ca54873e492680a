#include "app/task_runtime.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quarn {
namespace {

using namespace std::chrono_literals;

// Each blocking job gets a thread of its own: jobs that wait for each other all finish.
TEST(TaskRuntime, BlockingJobsRunSideBySide) {
  constexpr int JOBS = 6;
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0, finished = 0, timed_out = 0;
  {
    TaskRuntime runtime(2);
    for (int round = 0; round < 2; ++round) {  // the second round reuses idle threads
      for (int i = 0; i < JOBS; ++i) {
        runtime.spawn([&] {
          runtime.spawn_blocking(
              [&, round] {
                std::unique_lock lock(mutex);
                ++started;
                changed.notify_all();
                if (!changed.wait_for(lock, 10s, [&] { return started >= JOBS * (round + 1); })) ++timed_out;
                ++finished;
                changed.notify_all();
              },
              [](std::string) { ADD_FAILURE() << "cancelled"; });
        });
      }
      std::unique_lock lock(mutex);
      changed.wait_for(lock, 20s, [&] { return finished == JOBS * (round + 1); });
    }
  }
  EXPECT_EQ(finished, 2 * JOBS);
  EXPECT_EQ(timed_out, 0);
}

// Beyond the limit, jobs wait in line until a running one ends; none is refused or lost.
TEST(TaskRuntime, BlockingJobsBeyondTheLimitWaitForAThread) {
  constexpr int LIMIT = 2, JOBS = 5;
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0, most = 0, finished = 0;
  bool release = false;
  {
    TaskRuntime runtime(1, LIMIT);
    for (int i = 0; i < JOBS; ++i)
      runtime.spawn_blocking(
          [&] {
            std::unique_lock lock(mutex);
            most = std::max(most, ++running);
            changed.notify_all();
            changed.wait_for(lock, 10s, [&] { return release; });
            --running;
            ++finished;
            changed.notify_all();
          },
          [](std::string) { ADD_FAILURE() << "cancelled"; });
    std::unique_lock lock(mutex);
    changed.wait_for(lock, 10s, [&] { return running == LIMIT; });
    // Give a wrongly started third thread the time to show up.
    changed.wait_for(lock, 200ms, [&] { return running > LIMIT; });
    EXPECT_EQ(running, LIMIT);
    release = true;
    changed.notify_all();
    changed.wait_for(lock, 20s, [&] { return finished == JOBS; });
  }
  EXPECT_EQ(finished, JOBS);
  EXPECT_EQ(most, LIMIT);
}

}  // namespace
}  // namespace quarn
