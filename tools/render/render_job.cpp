#include "tools/render/render_job.h"

#include <array>
#include <memory>

#include "fractal/complex.h"
#include "fractal/kernel_registry.h"
#include "fractal/view.h"
#include "zoom/zoom_phase.h"

namespace apfel {

View renderPictures(HeadlessServices& services, const RenderOptions& options, std::atomic<int>* rowsDone) {
  const Kernel kernel = (options.kernel != nullptr ? options.kernel : findKernel("auto"))->kernel;
  // 600 KiB of counts, reused for every picture: keep them off the stack.
  const auto counts = std::make_unique<std::array<int16_t, kPicturePixels>>();
  const auto render = [&](View& view) {
    renderPictureOnThreads(services, view, options.z0, options.depth, kernel, *counts, options.threads, rowsDone);
  };
  Complex t;
  complexMul(options.z0, options.z0, t);
  View view = firstView(t);
  services.setGraphicsMode();
  render(view);
  for (const ZoomFrame& frame : options.zooms) {
    zoomView(view, frame.xa, frame.ya, frame.xb, frame.yb);
    render(view);
  }
  return view;
}

}  // namespace apfel
