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
  const std::size_t pictures = options.zooms.size() + 1;
  for (std::size_t picture = 0; picture < pictures; ++picture) {
    if (picture > 0) {
      const ZoomFrame& frame = options.zooms[picture - 1];
      zoomView(view, frame.xa, frame.ya, frame.xb, frame.yb);
    }
    if (options.streamed && picture + 1 == pictures) break;
    render(view);
  }
  return view;
}

}  // namespace apfel
