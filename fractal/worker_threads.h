// A fixed set of threads, started at the first task and parked between tasks, so that a
// task costs no thread start and an idle program no processor time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace apfel {

class WorkerThreads {
 public:
  // What every thread runs once per start.
  class Task {
   public:
    virtual void run() noexcept = 0;

   protected:
    ~Task() = default;
  };

  // Starts no thread yet.
  explicit WorkerThreads(int count);
  // Waits for the task in hand, then stops and joins the threads.
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  int count() const { return count_; }

  // Has every thread call task.run() once, and returns at once; the first call starts the
  // threads. The task must live until wait() has returned. A thread that cannot be started
  // (std::system_error) leaves none running the task: the error is thrown on.
  void start(Task& task);
  // Returns once every thread has returned from the task of the last start (at once when
  // there is none); the threads are parked then.
  void wait() noexcept;

 private:
  void launch();
  void stopAll() noexcept;
  void loop();

  const int count_;
  std::mutex mutex_;
  std::condition_variable wake_;  // a new task, or the end
  std::condition_variable done_;  // busy_ has reached 0
  Task* task_ = nullptr;
  uint64_t generation_ = 0;  // counts the starts; a thread runs the task once per value
  int busy_ = 0;             // threads still in the task of the last start
  bool stopping_ = false;
  std::vector<std::jthread> threads_;  // empty until the first start
};

}  // namespace apfel
