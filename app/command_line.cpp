#include "app/command_line.h"

namespace apfel {

std::optional<int> parseViewerCommandLine(int argc, const char* const* argv, ViewerOptions& options,
                                          std::ostream& out, std::ostream& err) {
  CLI::App app{"Shows the escape-time picture of z <- z^2 + c for the iteration limit and the start value z0 "
               "asked at start; zoom with the pointer, end with Esc."};
  app.name("apfel");
  return parseProgramArguments(app, argc, argv, options, out, err);
}

}  // namespace apfel
