// The escape-time renderer: derives the pixel size, computes every pixel of the current
// window and plots it row by row.
#pragma once

#include <cstdint>

#include "fractal/complex.h"
#include "fractal/kernel.h"

namespace apfel {

class Services;

// The window of the complex plane on screen. The bottom edge is implied by 480 rows of
// step.
struct View {
  float xMin = 0.0f;  // real part at column 0
  float xMax = 0.0f;  // real part one pixel beyond column 639
  float yMax = 0.0f;  // imaginary part at row 0
  float step = 0.0f;  // side of one pixel, derived at the start of each picture
  friend bool operator==(const View&, const View&) = default;
};

// Palette index of an escape count: 0 for a point that did not escape, else the
// 15-colour cycle 1..15.
int16_t pixelColour(int16_t iter, int16_t depth);

// step = (xMax - xMin) / 640, rounded once to binary32 and stored in the view.
void deriveStep(View& view);
// c.im of a row: yMax - row * step, rounded once to binary32.
float rowImaginary(const View& view, int16_t row);
// What a kernel needs for one row of the view.
RowRequest rowRequest(const View& view, const Complex& z0, int16_t depth, int16_t row);

// Derives step, then computes and plots all 640 x 480 pixels, row by row from the top.
// A row is computed whole before its pixels are plotted left to right, so an overflow
// at the first pixel ends the program before anything is drawn.
void renderPicture(Services& services, View& view, const Complex& z0, int16_t depth,
                   RowKernel kernel = referenceRow);

}  // namespace apfel
