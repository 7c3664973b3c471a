/*
 * Works out a picture's view first, then the column and row points that depend on its step, and
 * turns an exception from a point into a recorded failing row.
 */
#include "fractal/picture.h"

#include <cstddef>

namespace apfel {

void preparePicture(Picture& picture, const View& window, const Complex& z0, int16_t depth, int scale) {
  picture.view = scaledView(window, scale);
  picture.z0 = z0;
  picture.depth = depth;
  picture.rows = kScreenHeight * scale;
  // Reset on each call, since a reused picture may still carry an earlier failure.
  picture.failingRow = picture.rows;
  picture.failure = nullptr;
  picture.columnsRe.resize(static_cast<std::size_t>(kScreenWidth * scale));
  picture.rowsIm.resize(static_cast<std::size_t>(picture.rows));
  try {
    for (std::size_t column = 0; column < picture.columnsRe.size(); ++column) {
      picture.columnsRe[column] = columnReal(picture.view, static_cast<int32_t>(column));
    }
  } catch (...) {
    // Every row uses all the column points, so one bad column leaves no row to compute.
    picture.failingRow = 0;
    picture.failure = std::current_exception();
    return;
  }
  for (int32_t row = 0; row < picture.rows; ++row) {
    try {
      picture.rowsIm[static_cast<std::size_t>(row)] = rowImaginary(picture.view, row);
    } catch (...) {
      // Every row below fails as well: its point lies still further out.
      picture.failingRow = row;
      picture.failure = std::current_exception();
      return;
    }
  }
}

}  // namespace apfel
