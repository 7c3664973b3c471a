// The entry: the program on the terminal it was started from and a window.
#include <cstdio>
#include <exception>

#include "app/program.h"
#include "fractal/kernel_registry.h"
#include "platform/desktop/desktop_services.h"

// For the leak checker of the test build: the video library's message-bus client keeps
// buffers until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

int main() {
  // The program-wide state: one instance, zero at start.
  static apfel::ProgramState state;
  try {
    apfel::DesktopServices services;
    // The fastest exact kernel this processor runs; every kernel gives the same picture.
    return apfel::runApfel(services, state, apfel::bestKernel());
  } catch (const std::exception& error) {
    // Only a fault of the surroundings gets here (no character conversion, no memory);
    // the terminal has been given back by now.
    std::fprintf(stderr, "apfel: %s\n", error.what());
    return 1;
  }
}
