// The entry: the command line, then the program on the terminal it was started from and
// a window.
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/picture_saver.h"
#include "app/program.h"
#include "app/save_reports.h"
#include "options/exit_status.h"
#include "platform/desktop/desktop_services.h"
#include "platform/ending_signals.h"

// For the leak checker of the test build: the video library's message-bus client keeps
// buffers until the process ends, and so do the OpenGL drivers the window's renderer may
// run on (named by the libraries they are loaded from).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libGLX_mesa.so\n"
         "leak:libgallium\n"
         "leak:libEGL_mesa.so\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
// At exit the leak checker scans each thread's dynamic thread-local blocks (those of the
// OpenGL driver, loaded at run time). Up to version 16 of the runtime (13 of the other
// compiler's) it knows the range of such a block only when the block starts 16 bytes into a
// page: it then takes the two words before it for a header that no current C library writes,
// gets a bogus range and crashes there ("Tracer caught signal 11") before any leak is
// checked, now and then, as the allocator happens to place the block. Every other block it
// records as empty, so skipping the record loses nothing.
#if (defined(__clang__) && __clang_major__ < 17) || (!defined(__clang__) && defined(__GNUC__) && __GNUC__ < 14)
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

int main(int argc, char** argv) {
  // First of all, as long as every disposition is the one the program was started with:
  // a signal that ends the viewer removes the temporary file of a picture being saved, and
  // a file size limit makes a write fail (a picture not saved) instead of ending it.
  apfel::installEndingSignalHandlers();
  // Read before the terminal is taken over, so that a bad argument leaves it untouched.
  apfel::ViewerOptions options;
  if (const auto status = apfel::parseViewerCommandLine(argc, argv, options, std::cout, std::cerr)) return *status;
  // The program-wide state: one instance, zero at start.
  static apfel::ProgramState state;
  std::vector<std::string> notSaved;
  int status = 0;
  try {
    // Started at the first picture, parked while the zoom phase waits; declared before the
    // services, so they are stopped and joined after the terminal has been given back.
    apfel::PictureThreads threads(options.threads);
    apfel::DesktopServices services;
    std::optional<apfel::PictureSaver> saver;
    std::optional<apfel::SaveReportingServices> reporting;
    if (!options.saveFolder.empty()) {
      saver.emplace(options.saveFolder, services.screen);
      reporting.emplace(services, *saver);
    }
    status = apfel::runApfel(reporting ? static_cast<apfel::Services&>(*reporting) : services, state, threads,
                             options.kernel->kernel, saver ? &*saver : nullptr);
    if (saver) {
      saver->wait();
      notSaved = saver->failures();
      // Told at once already; the status lets a script know that pictures are missing.
      if (!saver->allSaved()) status = apfel::kExitNotAllSaved;
    }
  } catch (const std::exception& error) {
    // Only a fault of the surroundings gets here (no character conversion, no memory);
    // the terminal has been given back by now.
    std::fprintf(stderr, "apfel: %s\n", error.what());
    return 1;
  }
  // Again after the terminal is given back, so that the lines stay readable where the
  // text screen was cleared over them.
  for (const std::string& line : notSaved) std::fprintf(stderr, "apfel: %s\n", line.c_str());
  return status;
}
