// A recipe turned into its pictures: the window of each, reached as the viewer reaches it.
#pragma once

#include <vector>

#include "fractal/view.h"
#include "output/recipe.h"

namespace apfel {

// The windows of the recipe's pictures in order, each with the step of its picture on the
// screen: the first from z0^2 (or the recipe's window), every next one from a zoom of the
// one before at that step. Throws the FatalError ("Overflow") the viewer would end with
// before its last picture: in a zoom's window, at the first pixel (the squared modulus of
// z0), or in the points of a picture before the last. (In the windows the viewer reaches
// no other store of a picture can overflow: an orbit that passes its first test starts
// below 2 in modulus in a window within about 7 of the origin. A recipe's own window may
// lie further out; the pictures before the last only lead to its window all the same.)
std::vector<View> pictureWindows(const Recipe& recipe);

}  // namespace apfel
