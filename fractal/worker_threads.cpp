#include "fractal/worker_threads.h"

#include <algorithm>
#include <exception>

namespace apfel {

// One run of a range. Items are handed out in order, and before each compute call a thread
// stops if an item before the next one it would compute has failed: so every item before
// the first failing one has been taken and is computed to its end.
class WorkerThreads::Job {
 public:
  Job(const Range& range, RangeWork& work, std::vector<char>& ready)
      : range_(range), work_(work), ready_(ready), end_(range.items) {
    ready_.assign(static_cast<std::size_t>(range.window), 0);
  }

  // On a worker thread.
  void computeAll(int worker) noexcept { compute(worker, false); }

  // Takes batches until none is left or an item before the next one has failed; with
  // `consuming` (the calling thread, without workers) it consumes the ready items after
  // each compute call, and only that can throw from here.
  void compute(int worker, bool consuming) {
    for (;;) {
      int first = 0;
      int end = 0;
      {
        std::unique_lock lock(mutex_);
        first = next_;
        if (first >= end_) return;
        end = std::min(first + range_.batch, range_.items);
        next_ = end;
        changed_.wait(lock, [&] { return end <= consumed_ + range_.window || first >= end_; });
      }
      for (int item = first; item < end;) {
        if (item >= currentEnd()) return;
        int completed = 0;
        try {
          completed = work_.compute(item, end, worker);
        } catch (...) {
          fail(item, std::current_exception());
          return;
        }
        {
          const std::lock_guard lock(mutex_);
          for (const int done = item + completed; item < done; ++item) ready_[slot(item)] = 1;
        }
        changed_.notify_all();
        if (consuming) consumeReady();
      }
    }
  }

  // On the calling thread without workers: consumes the items from the next one on while
  // they are ready.
  void consumeReady() {
    while (consumed_ < end_ && ready_[slot(consumed_)] != 0) {
      work_.consume(consumed_);
      ready_[slot(consumed_)] = 0;
      ++consumed_;
    }
  }

  // On the calling thread while the workers compute: consumes each item as soon as it is
  // ready, until every item before the first failing one (all, without a failure) is
  // consumed. The items found ready together are consumed in one go and given back to the
  // workers' window at once, so that a range of many small items (rows) does not cost a
  // wake-up of the workers for each.
  void consumeAsReady() {
    for (;;) {
      int first = 0;
      int end = 0;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return consumed_ >= end_ || ready_[slot(consumed_)] != 0; });
        if (consumed_ >= end_) return;
        first = end = consumed_;
        while (end < end_ && end < first + range_.window && ready_[slot(end)] != 0) ++end;
      }
      for (int item = first; item < end; ++item) work_.consume(item);
      {
        const std::lock_guard lock(mutex_);
        for (int item = first; item < end; ++item) ready_[slot(item)] = 0;
        consumed_ = end;
      }
      changed_.notify_all();
    }
  }

  // No thread computes another item.
  void stop() noexcept {
    {
      const std::lock_guard lock(mutex_);
      end_ = 0;
    }
    changed_.notify_all();
  }

  // Once no thread is in the job any more.
  void throwFailure() const {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  std::size_t slot(int item) const { return static_cast<std::size_t>(item % range_.window); }

  int currentEnd() {
    const std::lock_guard lock(mutex_);
    return end_;
  }

  void fail(int item, std::exception_ptr error) noexcept {
    {
      const std::lock_guard lock(mutex_);
      if (item < end_) {
        end_ = item;
        error_ = std::move(error);
      }
    }
    changed_.notify_all();
  }

  const Range range_;
  RangeWork& work_;
  std::vector<char>& ready_;
  std::mutex mutex_;
  std::condition_variable changed_;  // items ready or consumed, or an item failed
  int next_ = 0;                     // the next item to take
  int consumed_ = 0;                 // items consumed so far, from item 0
  int end_;                          // no item from this one on is computed or consumed: the
                                     // range's end, the first failing item, or 0 once stopped
  std::exception_ptr error_;         // of the item end_, when it failed
};


WorkerThreads::WorkerThreads(int count) : count_(count) {}

// No job is in hand: run() waits for the threads before it returns or throws.
WorkerThreads::~WorkerThreads() { stopAll(); }

void WorkerThreads::start(Job& job) {
  if (threads_.empty()) launch();
  {
    const std::lock_guard lock(mutex_);
    job_ = &job;
    busy_ = count_;
    ++generation_;
  }
  wake_.notify_all();
}

void WorkerThreads::wait() noexcept {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return busy_ == 0; });
}

void WorkerThreads::launch() {
  try {
    threads_.reserve(static_cast<std::size_t>(count_));
    for (int worker = 0; worker < count_; ++worker) threads_.emplace_back([this, worker] { loop(worker); });
  } catch (...) {
    stopAll();
    throw;
  }
}

void WorkerThreads::stopAll() noexcept {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  threads_.clear();  // joins
  stopping_ = false;
}

void WorkerThreads::loop(int worker) {
  uint64_t done = 0;  // the last generation this thread has joined
  for (;;) {
    Job* job = nullptr;
    {
      std::unique_lock lock(mutex_);
      // Parked here between jobs, without using the processor.
      wake_.wait(lock, [&] { return stopping_ || generation_ != done; });
      if (stopping_) return;
      done = generation_;
      job = job_;
    }
    job->computeAll(worker);
    const std::lock_guard lock(mutex_);
    if (--busy_ == 0) done_.notify_all();
  }
}

void WorkerThreads::run(const Range& range, RangeWork& work) {
  Range checked = range;
  checked.batch = std::max(checked.batch, 1);
  checked.window = std::max(checked.window, checked.batch);
  Job job(checked, work, ready_);
  if (count_ == 0) {
    job.compute(0, true);
    job.consumeReady();
  } else {
    start(job);
    try {
      job.consumeAsReady();
    } catch (...) {
      job.stop();
      wait();
      throw;
    }
    wait();
  }
  job.throwFailure();
}

}  // namespace apfel
