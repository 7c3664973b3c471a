// The entry: the command line, then the program on the terminal it was started from and
// a window.
#include <cstdio>
#include <exception>
#include <iostream>

#include "app/command_line.h"
#include "app/program.h"
#include "platform/desktop/desktop_services.h"

// For the leak checker of the test build: the video library's message-bus client keeps
// buffers until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

int main(int argc, char** argv) {
  // Read before the terminal is taken over, so that a bad argument leaves it untouched.
  apfel::ViewerOptions options;
  if (const auto status = apfel::parseViewerCommandLine(argc, argv, options, std::cout, std::cerr)) return *status;
  // The program-wide state: one instance, zero at start.
  static apfel::ProgramState state;
  try {
    // Started at the first picture, parked while the zoom phase waits; declared before the
    // services, so they are stopped and joined after the terminal has been given back.
    apfel::PictureThreads threads(options.threads);
    apfel::DesktopServices services;
    return apfel::runApfel(services, state, options.kernel->kernel, &threads);
  } catch (const std::exception& error) {
    // Only a fault of the surroundings gets here (no character conversion, no memory);
    // the terminal has been given back by now.
    std::fprintf(stderr, "apfel: %s\n", error.what());
    return 1;
  }
}
