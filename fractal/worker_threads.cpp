#include "fractal/worker_threads.h"

namespace apfel {

WorkerThreads::WorkerThreads(int count) : count_(count) {}

WorkerThreads::~WorkerThreads() {
  wait();
  stopAll();
}

void WorkerThreads::start(Task& task) {
  if (threads_.empty()) launch();
  {
    const std::lock_guard lock(mutex_);
    task_ = &task;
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
    for (int i = 0; i < count_; ++i) threads_.emplace_back([this] { loop(); });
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

void WorkerThreads::loop() {
  uint64_t done = 0;  // the last generation this thread has run
  for (;;) {
    Task* task = nullptr;
    {
      std::unique_lock lock(mutex_);
      // Parked here between tasks, without using the processor.
      wake_.wait(lock, [&] { return stopping_ || generation_ != done; });
      if (stopping_) return;
      done = generation_;
      task = task_;
    }
    task->run();
    const std::lock_guard lock(mutex_);
    if (--busy_ == 0) done_.notify_all();
  }
}

}  // namespace apfel
