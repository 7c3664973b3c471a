// The window of the complex plane a picture shows, and how its pixels' points follow from
// it: the first window, the pixel size, the rows' imaginary parts, and the window a zoom
// frame leads to.
#pragma once

#include <cstdint>

#include "fractal/complex.h"

namespace apfel {

// The bottom edge is implied by 480 rows of step.
struct View {
  float xMin = 0.0f;  // real part at column 0
  float xMax = 0.0f;  // real part one pixel beyond column 639
  float yMax = 0.0f;  // imaginary part at row 0
  float step = 0.0f;  // side of one pixel, derived at the start of each picture
  friend bool operator==(const View&, const View&) = default;
};

// The first window, 5.6 x 4.2 around the origin shifted by -t (t = z0^2).
View firstView(const Complex& t);

// step = (xMax - xMin) / 640, rounded once to binary32 and stored in the view.
void deriveStep(View& view);

// The same window at 640 * scale x 480 * scale pixels: step = (xMax - xMin) / (640 *
// scale), rounded once to binary32; the rest of the view as given.
View scaledView(const View& view, int scale);

// c.re of a column (of a picture at any scale): column * step + xMin, rounded once to
// binary32. Throws FatalError "Overflow" beyond the binary32 range.
float columnReal(const View& view, int32_t column);

// c.im of a row (of a picture at any scale): yMax - row * step, rounded once to binary32.
// Throws FatalError "Overflow" beyond the binary32 range.
float rowImaginary(const View& view, int32_t row);

// The window update of a normalised frame (x1 <= x2, y1 <= y2), in its order: xMax,
// then xMin, then yMax, each rounded once to binary32; step is left as it is.
void updateView(View& view, int16_t x1, int16_t y1, int16_t x2);

// The window update for a frame given by two opposite corners in any order: the corners
// are normalised as the zoom phase does, then updateView.
void zoomView(View& view, int16_t xa, int16_t ya, int16_t xb, int16_t yb);

}  // namespace apfel
