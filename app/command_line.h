// The command line of the viewer. Without arguments it runs as it always has; --save
// keeps the pictures, every other option only changes how fast they come.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "options/compute_options.h"
#include "options/exit_status.h"

namespace apfel {

struct ViewerOptions : ComputeOptions {
  std::string saveFolder;  // empty: the pictures are not saved
};

// Reads the command line into options. Returns an exit status when the viewer should end
// at once, before the dialogue: kExitOk after --help, --version or --kernel list (their
// text on out), kExitUsage for bad arguments (what is wrong and where the options are listed, on err), also for a
// --save folder that cannot be created or written; nullopt when it is to run.
std::optional<int> parseViewerCommandLine(int argc, const char* const* argv, ViewerOptions& options,
                                          std::ostream& out, std::ostream& err);

}  // namespace apfel
