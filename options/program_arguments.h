// The command line both programs parse with: their shared options on the command-line
// library, and what a bad argument prints.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>

#include "options/compute_options.h"
#include "options/exit_status.h"

namespace apfel {

// Adds --threads, --kernel (with "list") and --version ("<app name> <version>") to app,
// parses the command line (argv, the program's name first) and runs `check` on the parsed options (it throws a
// CLI::ParseError for a bad combination). Returns kExitOk after --help, --version or
// --kernel list (their text on out; the kernels one a line, the one "auto" picks marked
// "  (auto)" and those the processor cannot run with what it lacks), kExitUsage for bad
// arguments (on err one line saying what is wrong and one pointing to --help), nullopt
// when the program is to run. Writes nothing to out or err in that case.
std::optional<int> parseProgramArguments(CLI::App& app, std::span<const char* const> arguments,
                                         ComputeOptions& options, std::ostream& out, std::ostream& err,
                                         const std::function<void()>& check = {});

}  // namespace apfel
