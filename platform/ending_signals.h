// The signals that end a program (kill, a closed terminal, a closed pipe, a timer, a
// limit, an abort or a fault): before the process ends, what it must not leave behind is
// put right (the terminal's mode, temporary files), then it ends as the signal would have
// ended it.
#pragma once

namespace apfel {

// Installs, once per process (later calls do nothing), the handler of every signal whose
// default action ends the process: SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT,
// SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT,
// SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS and the real-time signals. SIGKILL
// cannot be caught. SIGXFSZ is ignored instead: a write past the file size limit then
// fails (EFBIG) and is reported as a write that failed. A signal that is ignored or
// handled at the first call (by a sanitizer, say) keeps that. The handler runs every step
// added, then ends the process with the signal's default action.
void installEndingSignalHandlers();

// A step the handler runs, in the order added; it may run on any thread, at any moment,
// so it makes only async-signal-safe calls and reads only lock-free atomics and data
// they publish. At most kMaxEndingSteps; adding the same step again does nothing.
inline constexpr int kMaxEndingSteps = 4;
void addEndingStep(void (*step)());

}  // namespace apfel
