/*
 * Works out each picture's window in turn, first from z0 squared and then from the zoom frames,
 * and renders onto one shared screen.
 */
#include "tools/render/render_job.h"

#include "fractal/complex.h"
#include "fractal/picture_threads.h"
#include "fractal/view.h"
#include "zoom/zoom_phase.h"

namespace apfel {

View renderPictures(HeadlessServices& services, const RenderOptions& options, std::atomic<int>* rowsDone) {
  // Started at the first picture, parked between the pictures.
  PictureThreads threads(options.threads);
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
    // Comes after zoomView, so the returned window is the last picture's even though that picture
    // is not rendered here; without zooms, nothing is rendered.
    if (options.streamed && picture + 1 == pictures) break;
    threads.render(services, view, options.z0, options.depth, options.kernel->kernel, rowsDone);
  }
  return view;
}

}  // namespace apfel
