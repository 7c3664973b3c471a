#include "app/recipe_trail.h"

#include <utility>

namespace apfel {

RecipeTrail::RecipeTrail(Recipe start) : recipe_(std::move(start)), started_(true) { recipe_.scale = 1; }

void RecipeTrail::pictureComplete(const ProgramState& state) {
  if (pictures_ == 0) {
    if (!started_) {
      recipe_.depth = state.depth;
      recipe_.z0 = state.z0;
    }
  } else {
    // The corners the zoom phase left, normalised: they give the same window again.
    const ZoomCorners& c = state.corners;
    recipe_.zooms.push_back(ZoomFrame{c.x1, c.y1, c.x2, c.y2});
  }
  ++pictures_;
}

}  // namespace apfel
