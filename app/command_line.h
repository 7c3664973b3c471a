// The command line of the viewer. Without arguments it runs as it always has; every
// option only changes how fast the pictures come.
#pragma once

#include <iosfwd>
#include <optional>

#include "app/compute_options.h"

namespace apfel {

struct ViewerOptions : ComputeOptions {};

// Reads the command line into options. Returns an exit status when the viewer should end
// at once, before the dialogue: kExitOk after --help, --version or --kernel list (their
// text on out), kExitUsage for bad arguments (message and usage on err); nullopt when it
// is to run.
std::optional<int> parseViewerCommandLine(int argc, const char* const* argv, ViewerOptions& options,
                                          std::ostream& out, std::ostream& err);

}  // namespace apfel
