#include "tools/render/render_job.h"

#include "fractal/complex.h"
#include "fractal/kernel_registry.h"
#include "fractal/picture_threads.h"
#include "fractal/view.h"
#include "zoom/zoom_phase.h"

namespace apfel {

View renderPictures(HeadlessServices& services, const RenderOptions& options, std::atomic<int>* rowsDone) {
  const Kernel kernel = (options.kernel != nullptr ? options.kernel : findKernel("auto"))->kernel;
  // Started at the first picture, parked between the pictures.
  PictureThreads threads(options.threads);
  const auto render = [&](View& view) { threads.render(services, view, options.z0, options.depth, kernel, rowsDone); };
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
