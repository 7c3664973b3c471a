// apfel-render: renders the viewer's picture without a display, writes it as a PNG or raw
// palette indices and prints the window.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "fractal/picture.h"
#include "options/exit_status.h"
#include "output/atomic_file.h"
#include "output/recipe.h"
#include "platform/dimensions.h"
#include "platform/ending_signals.h"
#include "platform/services.h"
#include "render/output_files.h"
#include "render/movie_bounds.h"
#include "render/movie_outputs.h"
#include "render/movie_render.h"
#include "render/progress_bar.h"
#include "render/recipe_pictures.h"
#include "render/render_options.h"
#include "render/scaled_render.h"
#include "render/zoom_path.h"

namespace {

// What went to the stream reached it; when standard output could not be written, that is
// said as for any file. Returns the exit status.
int finishOutput(std::FILE* stream) {
  if (std::fflush(stream) == 0 && std::ferror(stream) == 0) return apfel::kExitOk;
  const int error = errno;
  if (stream == stdout) std::fprintf(stderr, "apfel-render: cannot write standard output: %s\n", std::strerror(error));
  return apfel::kExitFatal;
}

// The recipe's last picture at its scale times the resolution, its rows written into the
// files as they are ready; the pictures before it only lead to its window.
int run(const apfel::RenderOptions& options) {
  // A picture on standard output leaves it to the picture: the window goes to standard error.
  const auto toOutput = [](const std::string& path) { return !path.empty() && apfel::namesStandardOutput(path); };
  std::FILE* const windowText = toOutput(options.pngPath) || toOutput(options.rawPath) ? stderr : stdout;
  // The pictures before the last lead only to its window: the last is the one computed.
  const apfel::Recipe& recipe = options.recipe;
  apfel::ProgressBar progress(stderr, isatty(STDERR_FILENO) == 1, {1, recipe.scale});
  const auto start = std::chrono::steady_clock::now();
  apfel::Picture picture;
  apfel::preparePicture(picture, apfel::pictureWindows(recipe).back(), recipe.z0, recipe.depth, recipe.scale);
  apfel::OutputFiles files(options, static_cast<uint32_t>(picture.columns()), static_cast<uint32_t>(picture.rows),
                           picture.view);
  apfel::renderScaled(picture, options.compute.kernel->kernel, options.compute.threads,
                      [&files](std::span<const uint8_t> row) { files.writeRow(row); }, &progress.unitsDone());
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  progress.finish();
  if (options.showTime) std::fprintf(stderr, "render time: %.3f s\n", elapsed.count());
  files.commit();
  std::fputs(apfel::formatView(picture.view).c_str(), windowText);
  return finishOutput(windowText);
}

// A movie through the recipe's pictures: every frame an exact picture of its window,
// encoded into the movie file and written into the frames folder in order while later
// frames are computed; prints the window of the last frame.
int runMovie(const apfel::RenderOptions& options) {
  const std::vector<apfel::View> windows = apfel::pictureWindows(options.recipe);
  std::vector<apfel::View> frames;
  try {
    const apfel::MovieLength length = apfel::movieLength(windows, options.timing);
    apfel::checkMovieBounds(options, length, apfel::movieFrameCount(length, options.timing));
    frames = apfel::movieFrames(length, options.timing);
  } catch (const std::invalid_argument& refused) {  // nowhere to move, or beyond a bound
    std::fprintf(stderr, "apfel-render: %s\napfel-render --help lists the options.\n", refused.what());
    return apfel::kExitUsage;
  }
  apfel::MovieOutputs outputs(options);
  apfel::ProgressBar progress(stderr, isatty(STDERR_FILENO) == 1,
                              {static_cast<int>(frames.size()), options.recipe.scale, apfel::ProgressUnit::Frames});
  const auto start = std::chrono::steady_clock::now();
  apfel::renderMovie(options.recipe, frames, options.compute, outputs, &progress.unitsDone());
  outputs.commit();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  progress.finish();
  if (options.showTime) std::fprintf(stderr, "render time: %.3f s\n", elapsed.count());
  std::fputs(apfel::formatView(apfel::scaledView(frames.back(), options.recipe.scale)).c_str(), stdout);
  return finishOutput(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, as long as every disposition is the one the tool was started with: a
  // signal that ends it removes the temporary files of the export, and a file size limit
  // passed is a write that failed.
  apfel::installEndingSignalHandlers();
  apfel::RenderOptions options;
  if (const auto status = apfel::parseCommandLine(argc, argv, options, std::cout, std::cerr)) {
    return *status == apfel::kExitOk ? finishOutput(stdout) : *status;  // the help, the version, the kernels
  }
  try {
    return options.movie() ? runMovie(options) : run(options);
  } catch (const std::bad_alloc&) {  // also an encoder that found no memory
    const int scale = options.recipe.scale;
    std::fprintf(stderr, "apfel-render: not enough memory for a %d x %d %s\n", apfel::kScreenWidth * scale,
                 apfel::kScreenHeight * scale, options.movie() ? "movie frame" : "picture");
  } catch (const std::system_error& error) {
    if (error.code() == std::errc::resource_unavailable_try_again) {  // a thread's stack
      std::fprintf(stderr, "apfel-render: not enough memory to start %d threads (--threads sets fewer)\n",
                   options.compute.threads);
    } else {
      std::fprintf(stderr, "apfel-render: %s\n", error.what());
    }
  } catch (const std::exception& error) {  // FatalError ("Overflow"), or output not written
    std::fprintf(stderr, "apfel-render: %s\n", error.what());
  }
  return apfel::kExitFatal;
}
