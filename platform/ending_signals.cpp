#include "platform/ending_signals.h"

#include <signal.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <stdexcept>

namespace apfel {

namespace {

// Every signal of fixed number whose default action ends the process, but SIGKILL, which
// cannot be caught, and SIGXFSZ, which is ignored.
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// Whether the signal has the disposition a program starts with: one that is ignored or
// handled already (by the parent's choice, or a sanitizer's handler) is kept.
bool isDefault(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
         current.sa_handler == SIG_DFL;
}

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
    // A second signal waits until the first has done its steps.
    sigfillset(&handler.sa_mask);
    for (const int signal : kEndingSignals) {
      if (isDefault(signal)) sigaction(signal, &handler, nullptr);
    }
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
      if (isDefault(signal)) sigaction(signal, &handler, nullptr);
    }
    // A file size limit passed makes the write fail, as a full disk would.
    if (isDefault(SIGXFSZ)) std::signal(SIGXFSZ, SIG_IGN);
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
