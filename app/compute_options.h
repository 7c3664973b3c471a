// The command-line options that the viewer and apfel-render share: how the rows of a
// picture are computed (they change the time taken, never a pixel) and the version.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <iosfwd>
#include <optional>

#include "fractal/kernel_registry.h"

namespace apfel {

struct ComputeOptions {
  const KernelInfo* kernel = nullptr;  // computes the rows; parseProgramArguments sets the "auto" one
  int threads = 1;  // at least 1; parseProgramArguments sets one per processor core
};

// One thread per core the system reports, at least one.
int defaultThreadCount();

// Exit statuses of a command line that stops the program at once.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 2;  // bad arguments

// Adds --threads, --kernel (with "list") and --version ("<app name> <version>") to app,
// parses the command line and runs `check` on the parsed options (it throws a
// CLI::ParseError for a bad combination). Returns kExitOk after --help, --version or
// --kernel list (their text on out; the kernels one a line, the one "auto" picks marked
// "  (auto)" and those the processor cannot run with what it lacks), kExitUsage for bad
// arguments (on err one line saying what is wrong and one pointing to --help), nullopt when the program is to run. Writes
// nothing to out or err in that case.
std::optional<int> parseProgramArguments(CLI::App& app, int argc, const char* const* argv, ComputeOptions& options,
                                         std::ostream& out, std::ostream& err,
                                         const std::function<void()>& check = {});

}  // namespace apfel
