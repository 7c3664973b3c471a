#include "tools/render/render_job.h"

#include "app/program.h"
#include "fractal/complex.h"
#include "zoom/zoom_phase.h"

namespace apfel {

View renderPictures(HeadlessServices& services, const RenderOptions& options) {
  Complex t;
  complexMul(options.z0, options.z0, t);
  View view = firstView(t);
  services.setGraphicsMode();
  renderPicture(services, view, options.z0, options.depth);
  for (const ZoomFrame& frame : options.zooms) {
    zoomView(view, frame.xa, frame.ya, frame.xb, frame.yb);
    renderPicture(services, view, options.z0, options.depth);
  }
  return view;
}

}  // namespace apfel
