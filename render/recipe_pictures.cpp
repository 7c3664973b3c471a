/*
 * Replays a recipe's zooms one after another, preparing each picture before the last because the
 * next zoom starts from its view.
 */
#include "render/recipe_pictures.h"

#include <exception>

#include "fractal/complex.h"
#include "fractal/picture.h"
#include "fractal/view.h"

namespace apfel {

std::vector<View> pictureWindows(const Recipe& recipe) {
  // Every picture's first test; it overflows for all of them or for none.
  absSquared(recipe.z0);
  Complex t;
  complexMul(recipe.z0, recipe.z0, t);
  std::vector<View> windows{recipe.window ? *recipe.window : firstView(t)};
  windows.reserve(recipe.zooms.size() + 1);
  Picture picture;
  for (const ZoomFrame& frame : recipe.zooms) {
    preparePicture(picture, windows.back(), recipe.z0, recipe.depth);
    if (picture.failure) std::rethrow_exception(picture.failure);
    windows.back() = picture.view;
    View next = picture.view;
    zoomView(next, frame.xa, frame.ya, frame.xb, frame.yb);
    windows.push_back(next);
  }
  // The loop never prepares the last window, so its step is set here; without zooms this is the
  // starting window.
  deriveStep(windows.back());
  return windows;
}

}  // namespace apfel
