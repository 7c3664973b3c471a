// The escape-time renderer: derives the pixel size, computes every pixel of the current
// window and plots it row by row.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fractal/complex.h"
#include "fractal/kernel.h"
#include "fractal/kernel_registry.h"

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

// Plots one computed row left to right, each pixel coloured by pixelColour.
void plotRow(Services& services, int16_t row, std::span<const int16_t, kColumns> counts, int16_t depth);

// The escape counts of a whole picture: row r holds its 640 columns from r * 640 on.
inline constexpr std::size_t kPicturePixels = std::size_t{kRows} * kColumns;
using PictureCounts = std::span<int16_t, kPicturePixels>;

// Derives step and draws the picture as renderPicture does, the rows computed with the
// kernel on `threads` threads (the calling one included; clamped to 1..480), which take
// them in order from a shared counter into counts. Only the calling thread plots: whenever
// it has finished a row, every row whose turn it is and that is ready, from the top, with
// plotRow; the rest once all threads have been joined. rowsDone, if given, goes up by one
// as each row is computed. An exception in a row (FatalError "Overflow") stops the other
// threads before their next kernel call on a row below it; the rows above it are computed
// and plotted, and the exception of the lowest failing row, the one renderPicture would
// have met, is thrown on. Nothing is allocated per row.
void renderPictureOnThreads(Services& services, View& view, const Complex& z0, int16_t depth, RowKernel kernel,
                            PictureCounts counts, int threads, std::atomic<int>* rowsDone = nullptr);

// The most rows a thread takes at a time with a RowsKernel.
inline constexpr int kBatchRows = 16;

// As above, but each thread takes up to kBatchRows consecutive rows at a time (fewer with
// many threads, where the rows' unequal cost would leave threads idle at the end, and at
// the bottom) and computes them with the rows kernel, calling it again with the rest
// while it completes fewer; each row is ready, counted and can be plotted as soon as a
// call has completed it. A failing row is the first one of its call, as the kernel
// computes a row that could overflow alone. Nothing is allocated per batch.
void renderPictureOnThreads(Services& services, View& view, const Complex& z0, int16_t depth, RowsKernel kernel,
                            PictureCounts counts, int threads, std::atomic<int>* rowsDone = nullptr);

}  // namespace apfel
