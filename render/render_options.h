// The command line of apfel-render.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "options/compute_options.h"
#include "options/exit_status.h"
#include "output/recipe.h"
#include "render/zoom_path.h"

namespace apfel {

// What apfel-render renders, how, and where it goes.
struct RenderOptions {
  // Depth, z0, the first window if given, the zooms (applied in order, one picture after
  // each) and the scale of the last picture (640 * scale x 480 * scale pixels, 1..kMaxScale).
  Recipe recipe;
  ComputeOptions compute;  // the kernel and the threads that compute the rows
  std::string pngPath;  // empty: no PNG written
  std::string rawPath;  // empty: no raw palette indices written
  bool showTime = false;  // print the render time on standard error
  // A movie through the recipe's pictures instead of its last picture: as a movie file
  // (empty: none), its frames as PNG files in a folder (empty: none), or both; timed so.
  std::string moviePath;
  std::string framesFolder;
  MovieTiming timing;

  bool movie() const { return !moviePath.empty() || !framesFolder.empty(); }
};

// Reads the command line into options. Returns an exit status when the tool should stop
// at once: kExitOk after --help (help on out), --version or --kernel list (the kernel
// names on out, one a line, the one "auto" picks marked "  (auto)" and those the processor
// cannot run with what it lacks), kExitUsage for bad arguments (what is wrong and where the options are listed, on err);
// nullopt when the picture is to be rendered.
std::optional<int> parseCommandLine(int argc, const char* const* argv, RenderOptions& options,
                                    std::ostream& out, std::ostream& err);

}  // namespace apfel
