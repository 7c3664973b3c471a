// The parked worker threads: every thread runs each task once, the same threads serve
// every task, and wait() returns only once all of them are done.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "fractal/worker_threads.h"

namespace apfel {
namespace {

class Recording final : public WorkerThreads::Task {
 public:
  void run() noexcept override {
    // Slow enough that a wait() returning early would see fewer runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::lock_guard lock(mutex_);
    ids.push_back(std::this_thread::get_id());
  }
  std::vector<std::thread::id> ids;

 private:
  std::mutex mutex_;
};

TEST(WorkerThreads, TheSameThreadsRunEveryTaskOnce) {
  WorkerThreads workers(4);
  EXPECT_EQ(workers.count(), 4);
  workers.wait();  // nothing started: returns at once
  std::set<std::thread::id> first;
  for (int round = 0; round < 3; ++round) {
    Recording task;
    workers.start(task);
    workers.wait();
    ASSERT_EQ(task.ids.size(), 4u) << "round " << round;
    const std::set<std::thread::id> ids(task.ids.begin(), task.ids.end());
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids.count(std::this_thread::get_id()), 0u);
    if (round == 0) first = ids;
    EXPECT_EQ(ids, first) << "threads started again in round " << round;
  }
}

}  // namespace
}  // namespace apfel
