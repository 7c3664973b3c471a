// A fixed set of threads, started at the first range and parked between ranges, so that a
// range costs no thread start and an idle program no processor time, and the one scheduler
// on them, which hands out a range of items and consumes them in order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace apfel {

class WorkerThreads {
 public:
  // Items 0 .. items - 1 of a range, as run() hands them out.
  class RangeWork {
   public:
    // On worker `worker` (0 .. workers() - 1), which is one thread for the whole run, so
    // that scratch space indexed by it is that thread's own: computes items from `first`
    // on before `end`, as many as it completes at once, and returns how many (at least 1).
    // May throw.
    virtual int compute(int first, int end, int worker) = 0;
    // On the calling thread, once per item, in order from item 0, each once it is computed.
    // May throw.
    virtual void consume(int item) = 0;

   protected:
    ~RangeWork() = default;
  };

  struct Range {
    int items = 0;
    int batch = 1;   // consecutive items a thread takes at a time
    int window = 0;  // at most this many items past the last consumed one are taken: a
                     // multiple of batch (the user's storage holds item i in slot i % window)
  };

  // Starts no thread yet. With count 0, run() computes on the calling thread.
  explicit WorkerThreads(int count);
  // Stops and joins the threads.
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  int count() const { return count_; }
  // The workers a range is computed by, and so the numbers compute is called with: the
  // threads, or the calling thread alone when there are none.
  int workers() const { return count_ > 0 ? count_ : 1; }

  // Computes every item of the range on the threads (the first run starts them), each
  // thread taking the next `batch` items not yet taken and calling compute again with the rest while it completes fewer,
  // but no item `window` or more past the last consumed one (so a slow consumer holds the
  // threads back). The calling thread consumes each item as soon as it and every item
  // before it are computed, waiting without using the processor in between; with no
  // threads it computes a batch itself and then consumes what is ready. An exception from
  // compute at an item stops every thread before its next call on a later item: the items
  // before it are still computed and consumed, and the exception of the first failing item
  // (the one a single thread going in order meets) is thrown on. An exception from consume
  // stops every thread and is thrown on. Either way the threads are parked again before
  // this returns or throws. A thread that cannot be started (std::system_error) leaves
  // none running: the error is thrown on. Allocates nothing once a range as large has run.
  void run(const Range& range, RangeWork& work);

 private:
  class Job;  // one run of a range, which every thread joins once

  void start(Job& job);
  void wait() noexcept;
  void launch();
  void stopAll() noexcept;
  void loop(int worker);

  const int count_;
  std::mutex mutex_;
  std::condition_variable wake_;  // a new job, or the end
  std::condition_variable done_;  // busy_ has reached 0
  Job* job_ = nullptr;
  uint64_t generation_ = 0;  // counts the starts; a thread joins the job once per value
  int busy_ = 0;             // threads still in the job of the last start
  bool stopping_ = false;
  std::vector<std::jthread> threads_;  // empty until the first run
  std::vector<char> ready_;  // per slot of the range in hand: its item is computed, not consumed
};

}  // namespace apfel
