// apfel-render: renders the viewer's picture without a display, writes it as a PNG or raw
// palette indices and prints the window.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>

#include "platform/headless/headless_services.h"
#include "platform/services.h"
#include "tools/render/picture_output.h"
#include "tools/render/progress_bar.h"
#include "tools/render/render_job.h"
#include "tools/render/render_options.h"

namespace {

int run(const apfel::RenderOptions& options) {
  // The screen is 300 KiB: keep it off the stack.
  auto services = std::make_unique<apfel::HeadlessServices>();
  const int pictures = 1 + static_cast<int>(options.zooms.size());
  apfel::ProgressBar progress(stderr, isatty(STDERR_FILENO) == 1, pictures);
  const auto start = std::chrono::steady_clock::now();
  const apfel::View view = apfel::renderPictures(*services, options, &progress.rowsDone());
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  progress.finish();
  if (options.showTime) std::fprintf(stderr, "render time: %.3f s\n", elapsed.count());
  const auto pixels = services->screen.pixels();
  if (!options.pngPath.empty()) apfel::writePng(options.pngPath, pixels);
  if (!options.rawPath.empty()) apfel::writeRaw(options.rawPath, pixels);
  std::fputs(apfel::formatView(view).c_str(), stdout);
  return std::fflush(stdout) == 0 ? apfel::kExitOk : apfel::kExitFatal;
}

}  // namespace

int main(int argc, char** argv) {
  apfel::RenderOptions options;
  if (const auto status = apfel::parseCommandLine(argc, argv, options, std::cout, std::cerr)) return *status;
  try {
    return run(options);
  } catch (const std::exception& error) {  // FatalError ("Overflow"), or output not written
    std::cerr << "apfel-render: " << error.what() << '\n';
  }
  return apfel::kExitFatal;
}
