#include "platform/desktop/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <stdexcept>
#include <string_view>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/ending_signals.h"

namespace apfel {

namespace {

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;
// Ctrl-C as the terminal sends it.
constexpr cc_t kBreakByte = 3;

// The signal handlers can reach no object, so the mode to restore lives here; there is
// one terminal, so one record.
struct SavedMode {
  termios mode{};
  termios raw{};                        // the program's own mode: keys one by one
  termios lines{};                      // lines assembled and echoed by the terminal
  volatile sig_atomic_t lineMode = 0;   // the program's mode is `lines`
  volatile sig_atomic_t active = 0;     // the terminal is in raw mode
  volatile sig_atomic_t continued = 0;  // stopped and continued since the last read
  struct sigaction previousStop{};
  bool stopInstalled = false;
};
SavedMode saved;
bool terminalExists = false;

// A step of the ending signals' handler, and what exit() runs: a library that ends the
// process with exit() (the window system's client library does when its connection
// breaks) still gives the terminal back. Only async-signal-safe calls.
void restoreFoundMode() {
  if (saved.active) {
    tcsetattr(kInput, TCSANOW, &saved.mode);
    saved.active = 0;
  }
}

// A stop (Ctrl-Z at the shell's terminal, or kill -TSTP): the terminal is given back as
// it was found, the process stops as the signal's default does, and once it is
// continued it takes the terminal again and tells the next read to redraw. Only
// async-signal-safe calls.
void stopAndContinue(int) {
  const int savedErrno = errno;
  if (saved.active) tcsetattr(kInput, TCSANOW, &saved.mode);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction self {};
  sigaction(SIGTSTP, &stop, &self);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);  // stops here until continued
  sigaction(SIGTSTP, &self, nullptr);
  if (saved.active) tcsetattr(kInput, TCSANOW, saved.lineMode ? &saved.lines : &saved.raw);
  saved.continued = 1;
  errno = savedErrno;
}

void installHandlers() {
  // The signals that end the process from outside give the terminal back first.
  installEndingSignalHandlers();
  addEndingStep(restoreFoundMode);
  struct sigaction current {};
  sigaction(SIGTSTP, nullptr, &current);
  if (current.sa_handler == SIG_IGN) return;
  struct sigaction handler {};
  handler.sa_handler = stopAndContinue;
  sigemptyset(&handler.sa_mask);
  if (sigaction(SIGTSTP, &handler, &saved.previousStop) == 0) saved.stopInstalled = true;
}

void removeHandlers() {
  if (saved.stopInstalled) {
    sigaction(SIGTSTP, &saved.previousStop, nullptr);
    saved.stopInstalled = false;
  }
}

}  // namespace

// A terminal that cannot move its cursor or clear its screen, as TERM names it.
bool plainTerminal() {
  const char* term = std::getenv("TERM");
  return term == nullptr || *term == '\0' || std::string_view(term) == "dumb";
}

Terminal::Terminal()
    : inputIsTerminal_(isatty(kInput) == 1), outputIsTerminal_(isatty(kOutput) == 1),
      movesCursor_(outputIsTerminal_ && !plainTerminal()) {
  if (terminalExists) throw std::logic_error("one terminal per process");
  terminalExists = true;
  if (!inputIsTerminal_ || tcgetattr(kInput, &saved.mode) != 0) return;

  termios raw = saved.mode;
  // No echo, no line assembly: every key reaches the program at once and the line
  // editor shows what it accepts.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  // Of the signal keys only the suspend key (Ctrl-Z) acts, in every phase, also while a
  // picture is rendered and nothing reads the terminal; Ctrl-C and Ctrl-\ arrive as
  // bytes (Ctrl-C ends the program only at a prompt, as a key). Keys typed before a stop
  // are kept. No literal next (Ctrl-V).
  raw.c_lflag |= ISIG | NOFLSH;
  raw.c_cc[VINTR] = _POSIX_VDISABLE;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
  // No flow control keys, Enter arrives as CR unchanged, all eight bits kept, a break
  // condition raises no signal.
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  // Output processing stays on, so a line end goes out as CR LF.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  saved.raw = raw;

  // For a terminal that cannot move its cursor: the terminal assembles and echoes the
  // line itself, Enter arrives as a line end, and Ctrl-C also ends a line (the program
  // finds it at its end: *Break*), echoed as the byte it is rather than as "^C".
  termios lines = raw;
  lines.c_lflag |= ICANON | ECHO | ECHOE | ECHOK;
  lines.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
  lines.c_iflag |= ICRNL;
  lines.c_cc[VEOL] = kBreakByte;
  saved.lines = lines;

  installHandlers();
  static const bool atExitRegistered = std::atexit(restoreFoundMode) == 0;
  (void)atExitRegistered;
  saved.active = 1;
  if (tcsetattr(kInput, TCSANOW, &raw) != 0) {
    saved.active = 0;
    removeHandlers();
    return;
  }
  rawMode_ = true;
}

Terminal::~Terminal() {
  restore();
  terminalExists = false;
}

void Terminal::restore() {
  if (!rawMode_) return;
  rawMode_ = false;
  // Keys typed into the terminal while the window had the keyboard are dropped rather
  // than left for the shell.
  tcsetattr(kInput, TCSAFLUSH, &saved.mode);
  saved.active = 0;
  removeHandlers();
}

namespace {

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void Terminal::write(std::string_view bytes) { writeAll(kOutput, bytes); }

void Terminal::writeError(std::string_view bytes) { writeAll(STDERR_FILENO, bytes); }

int Terminal::columns() const {
  winsize size{};
  if (outputIsTerminal_ && ioctl(kOutput, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

Terminal::ReadStatus Terminal::read(std::string& into, int timeoutMs) {
  for (;;) {
    if (saved.continued) {
      saved.continued = 0;
      return ReadStatus::Continued;
    }
    pollfd input{kInput, POLLIN, 0};
    const int ready = poll(&input, 1, timeoutMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return ReadStatus::End;
    }
    if (ready == 0) return ReadStatus::Timeout;
    char buffer[256];
    const ssize_t count = ::read(kInput, buffer, sizeof buffer);
    if (count > 0) {
      into.append(buffer, static_cast<std::size_t>(count));
      return ReadStatus::Data;
    }
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return ReadStatus::End;
  }
}

void Terminal::setLineMode(bool lines) {
  if (!rawMode_ || (saved.lineMode != 0) == lines) return;
  saved.lineMode = lines ? 1 : 0;
  tcsetattr(kInput, TCSANOW, lines ? &saved.lines : &saved.raw);
}

void Terminal::discardInput() {
  if (inputIsTerminal_) tcflush(kInput, TCIFLUSH);
}

}  // namespace apfel
