// Rendering without a display, with exactly the viewer's arithmetic and colours.
#pragma once

#include <atomic>

#include "fractal/renderer.h"
#include "platform/headless/headless_services.h"
#include "tools/render/render_options.h"

namespace apfel {

// Squares z0 with complexMul, derives the first window from it, switches the screen to
// graphics and renders the first picture onto services.screen; then, for each zoom
// frame, updates the window as the zoom phase does and renders the next picture over
// it. Each picture's rows are computed in batches with the kernel of options.kernel
// on options.threads threads (PictureThreads, the viewer's), started once for all
// pictures, and plotted from the top as the viewer plots them, so the screen is the same
// for every kernel and thread count. rowsDone, if given, goes up by one per finished row,
// over all pictures. Returns the View of the picture on the screen, step included. Throws
// FatalError ("Overflow") as the viewer would end with it.
View renderPictures(HeadlessServices& services, const RenderOptions& options, std::atomic<int>* rowsDone = nullptr);

}  // namespace apfel
