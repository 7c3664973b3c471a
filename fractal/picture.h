// One picture as the kernels compute it: its window and pixel size, z0 and depth, and the
// points of its columns and rows, each computed once per picture.
#pragma once

#include <cstdint>
#include <exception>
#include <vector>

#include "fractal/complex.h"
#include "fractal/view.h"
#include "platform/dimensions.h"

namespace apfel {

// The most times the screen's resolution a picture is computed at, and so the widest row.
inline constexpr int kMaxScale = 16;
inline constexpr int kMaxColumns = kMaxScale * kScreenWidth;

struct Picture {
  View view;  // the window, with the step of this picture's pixels
  Complex z0;
  int16_t depth = 0;
  std::vector<float> columnsRe;  // c.re of each column: column * step + xMin, rounded once
  std::vector<float> rowsIm;     // c.im of each row above failingRow: yMax - row * step
  int32_t rows = 0;
  // Rows from this one on fail with `failure` (FatalError "Overflow" of a point), as they
  // would when computed from the top: a column's point fails row 0. rows when none fails.
  int32_t failingRow = 0;
  std::exception_ptr failure;

  int32_t columns() const { return static_cast<int32_t>(columnsRe.size()); }
};

// Makes `picture` the picture of `window` at 640 * scale x 480 * scale pixels (scale
// 1..kMaxScale): derives the step, rounded once to binary32, and every column's and row's
// point. Reuses the picture's storage, so a picture of the same size allocates nothing.
// Throws nothing of its own: a point that overflows is recorded in failingRow.
void preparePicture(Picture& picture, const View& window, const Complex& z0, int16_t depth, int scale = 1);

}  // namespace apfel
