// The parked worker threads: every thread joins each range under its own worker number,
// the same threads serve every range, and run() returns only once all of them are done;
// and the range they run: every item computed once, consumed in order, no further ahead
// than the window, the first failure thrown.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fractal/worker_threads.h"

namespace apfel {
namespace {

// Every item's compute call blocks until each of the workers is inside one, so that every
// thread has to join the run; it records which thread computed under which worker number,
// and the calls still in progress, which must be none once run() has returned.
class JoiningRange final : public WorkerThreads::RangeWork {
 public:
  explicit JoiningRange(int workers) : workers_(workers) {}

  int compute(int, int, int worker) override {
    ++inside_;
    {
      std::unique_lock lock(mutex_);
      threads_.emplace_back(worker, std::this_thread::get_id());
      joined_.insert(worker);
      all_.notify_all();
      // A thread missing from the run leaves the others waiting: that fails here.
      if (!all_.wait_for(lock, std::chrono::seconds(60),
                         [&] { return static_cast<int>(joined_.size()) == workers_; })) {
        missing_ = true;
      }
    }
    // Slow enough that a run returning before its threads are done would see a call inside.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    --inside_;
    return 1;
  }
  void consume(int) override {}

  int inside() const { return inside_.load(); }
  bool missing() const { return missing_; }
  // Worker number and thread of every compute call.
  const std::vector<std::pair<int, std::thread::id>>& threads() const { return threads_; }

 private:
  const int workers_;
  std::mutex mutex_;
  std::condition_variable all_;
  std::set<int> joined_;
  std::vector<std::pair<int, std::thread::id>> threads_;
  std::atomic<int> inside_{0};
  bool missing_ = false;
};

TEST(WorkerThreads, TheSameThreadsJoinEveryRangeEachUnderItsOwnNumber) {
  WorkerThreads workers(4);
  EXPECT_EQ(workers.count(), 4);
  EXPECT_EQ(workers.workers(), 4);
  std::map<int, std::thread::id> first;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    JoiningRange range(4);
    workers.run({8, 1, 8}, range);
    EXPECT_FALSE(range.missing());
    EXPECT_EQ(range.inside(), 0) << "run returned while its threads were still computing";
    std::map<int, std::thread::id> threadOf;
    std::set<std::thread::id> ids;
    for (const auto& [worker, id] : range.threads()) {
      EXPECT_GE(worker, 0);
      EXPECT_LT(worker, 4);
      EXPECT_NE(id, std::this_thread::get_id()) << "the calling thread only consumes";
      const auto [at, added] = threadOf.emplace(worker, id);
      EXPECT_EQ(at->second, id) << "worker " << worker << " on two threads";
      ids.insert(id);
    }
    EXPECT_EQ(threadOf.size(), 4u);
    EXPECT_EQ(ids.size(), 4u) << "two workers on one thread";
    if (round == 0) first = threadOf;
    EXPECT_EQ(threadOf, first) << "threads started again";
  }
}

// Without threads the calling thread is worker 0.
TEST(WorkerThreads, WithoutThreadsTheCallingThreadIsTheOnlyWorker) {
  WorkerThreads workers(0);
  EXPECT_EQ(workers.workers(), 1);
  JoiningRange range(1);
  workers.run({5, 2, 4}, range);
  ASSERT_EQ(range.threads().size(), 5u);
  for (const auto& [worker, id] : range.threads()) {
    EXPECT_EQ(worker, 0);
    EXPECT_EQ(id, std::this_thread::get_id());
  }
}

// Computes at most two items a call, counting how often each is computed, and checks, as the consumer
// goes, that every item arrives computed, once and in order, and that no item is computed
// `window` or more past the last consumed one.
class CountingRange final : public WorkerThreads::RangeWork {
 public:
  CountingRange(int items, int window, int failingItem = -1, int endingItem = -1)
      : window_(window), failingItem_(failingItem), endingItem_(endingItem), computed_(items) {}

  int compute(int first, int end, int) override {
    if (first >= consumed_.load() + window_) ahead_ = true;
    // Like a kernel, it stops before the failing item and throws when that comes first.
    if (first == failingItem_) throw std::runtime_error("item " + std::to_string(first));
    int last = std::min(end, first + 2);
    if (first < failingItem_) last = std::min(last, failingItem_);
    for (int item = first; item < last; ++item) computed_[static_cast<std::size_t>(item)].fetch_add(1);
    return last - first;
  }

  void consume(int item) override {
    if (item != consumed_.load() || computed_[static_cast<std::size_t>(item)].load() != 1) inOrder_ = false;
    if (item == endingItem_) throw std::logic_error("end");
    consumed_.fetch_add(1);
  }

  int consumed() const { return consumed_.load(); }
  bool inOrder() const { return inOrder_; }
  bool ahead() const { return ahead_.load(); }
  // Items computed more than once, or at all from `from` on.
  int wrong(int from) const {
    int wrong = 0;
    for (std::size_t i = 0; i < computed_.size(); ++i) {
      const int times = computed_[i].load();
      if (times > 1 || (static_cast<int>(i) >= from && times > 0)) ++wrong;
    }
    return wrong;
  }

 private:
  const int window_;
  const int failingItem_;
  const int endingItem_;
  std::vector<std::atomic<int>> computed_;
  std::atomic<int> consumed_{0};
  std::atomic<bool> ahead_{false};
  bool inOrder_ = true;
};

TEST(WorkerThreadsRange, EveryItemOnceInOrderWithinTheWindow) {
  const struct {
    int threads, items, batch, window;
  } cases[] = {
      {0, 480, 32, 480}, {1, 480, 32, 480}, {4, 480, 5, 480}, {8, 1000, 4, 12},
      {3, 7, 32, 32},    {8, 100, 1, 1},    {2, 0, 4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("threads " + std::to_string(c.threads) + ", batch " + std::to_string(c.batch) + ", window " +
                 std::to_string(c.window));
    WorkerThreads workers(c.threads);
    for (int round = 0; round < 2; ++round) {  // the same threads, parked in between
      CountingRange range(c.items, c.window);
      workers.run({c.items, c.batch, c.window}, range);
      EXPECT_EQ(range.consumed(), c.items);
      EXPECT_TRUE(range.inOrder());
      EXPECT_FALSE(range.ahead());
      EXPECT_EQ(range.wrong(c.items), 0);
    }
  }
}

TEST(WorkerThreadsRange, TheFirstFailingItemIsThrownAfterTheItemsBeforeIt) {
  for (int threads : {0, 1, 7}) {
    WorkerThreads workers(threads);
    for (const int window : {12, 300}) {
      CountingRange range(300, window, 101);
      std::string message;
      try {
        workers.run({300, 4, window}, range);
      } catch (const std::runtime_error& error) {
        message = error.what();
      }
      EXPECT_EQ(message, "item 101") << threads;
      EXPECT_EQ(range.consumed(), 101) << threads;
      EXPECT_TRUE(range.inOrder()) << threads;
      // Items past the failing one may be computed by threads that took them before, but
      // none twice, and none beyond the window.
      EXPECT_EQ(range.wrong(300), 0) << threads;
      EXPECT_FALSE(range.ahead()) << threads;
    }
    // An end thrown by the consumer stops the threads, which then serve the next range.
    CountingRange ending(300, 300, -1, 50);
    EXPECT_THROW(workers.run({300, 4, 300}, ending), std::logic_error);
    EXPECT_EQ(ending.consumed(), 50);
    CountingRange next(300, 300);
    workers.run({300, 4, 300}, next);
    EXPECT_EQ(next.consumed(), 300);
  }
}

}  // namespace
}  // namespace apfel
