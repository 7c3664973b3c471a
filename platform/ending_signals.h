// The signals that end a program from outside (kill, a closed terminal, a closed pipe, an
// abort): before the process ends, what it must not leave behind is put right (the
// terminal's mode, temporary files), then it ends as the signal would have ended it.
#pragma once

namespace apfel {

// Installs the handler of SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE and SIGABRT, once
// per process; later calls do nothing. A signal that is ignored at the first call stays
// ignored. The handler runs every step added, then ends the process with the signal's
// default action.
void installEndingSignalHandlers();

// A step the handler runs, in the order added; it may run on any thread, at any moment,
// so it makes only async-signal-safe calls and reads only lock-free atomics and data
// they publish. At most kMaxEndingSteps; adding the same step again does nothing.
inline constexpr int kMaxEndingSteps = 4;
void addEndingStep(void (*step)());

}  // namespace apfel
