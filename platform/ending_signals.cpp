#include "platform/ending_signals.h"

#include <signal.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace apfel {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT};

// Read by the handler: function pointers published one by one.
std::atomic<void (*)()> steps[kMaxEndingSteps]{};
static_assert(std::atomic<void (*)()>::is_always_lock_free);

void onEndingSignal(int signal) {
  for (const auto& slot : steps) {
    if (void (*step)() = slot.load(std::memory_order_acquire)) step();
  }
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  sigset_t self;
  sigemptyset(&self);
  sigaddset(&self, signal);
  sigprocmask(SIG_UNBLOCK, &self, nullptr);
  raise(signal);
}

}  // namespace

void installEndingSignalHandlers() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction handler {};
    handler.sa_handler = onEndingSignal;
    // A second ending signal waits until the first has done its steps.
    sigemptyset(&handler.sa_mask);
    for (const int signal : kEndingSignals) sigaddset(&handler.sa_mask, signal);
    for (const int signal : kEndingSignals) {
      struct sigaction current {};
      sigaction(signal, nullptr, &current);
      // A signal the parent chose to ignore stays ignored.
      if (current.sa_handler == SIG_IGN) continue;
      sigaction(signal, &handler, nullptr);
    }
  });
}

void addEndingStep(void (*step)()) {
  static std::mutex adding;
  const std::lock_guard lock(adding);
  for (auto& slot : steps) {
    void (*current)() = slot.load(std::memory_order_relaxed);
    if (current == step) return;
    if (current == nullptr) {
      slot.store(step, std::memory_order_release);
      return;
    }
  }
  throw std::logic_error("too many ending steps");
}

}  // namespace apfel
