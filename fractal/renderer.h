// The escape-time renderer: derives the pixel size, computes every pixel of the current
// window and plots it row by row.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fractal/complex.h"
#include "fractal/kernel.h"
#include "fractal/view.h"

namespace apfel {

class Services;

// Palette index of an escape count: 0 for a point that did not escape, else the
// 15-colour cycle 1..15.
int16_t pixelColour(int16_t iter, int16_t depth);

// What a kernel needs for rows of the view whose c.im are rowsIm (see rowImaginary).
RowsRequest rowsRequest(const View& view, const Complex& z0, int16_t depth, std::span<const float> rowsIm);

// Derives step, then computes and plots all 640 x 480 pixels, row by row from the top.
// A row is computed whole before its pixels are plotted left to right, so an overflow
// at the first pixel ends the program before anything is drawn.
void renderPicture(Services& services, View& view, const Complex& z0, int16_t depth,
                   Kernel kernel = referenceKernel);

// Plots one computed row left to right, each pixel coloured by pixelColour.
void plotRow(Services& services, int16_t row, std::span<const int16_t, kColumns> counts, int16_t depth);

// The escape counts of a whole picture: row r holds its 640 columns from r * 640 on.
inline constexpr std::size_t kPicturePixels = std::size_t{kRows} * kColumns;
using PictureCounts = std::span<int16_t, kPicturePixels>;

// The most rows a thread takes at a time.
inline constexpr int kBatchRows = 16;

// Derives step and draws the picture as renderPicture does, the rows computed with the
// kernel on `threads` threads (the calling one included; clamped to 1..480), which take up
// to kBatchRows consecutive rows at a time (fewer with many threads, where the rows' unequal
// cost would leave threads idle at the end, and at the bottom) from a shared counter into
// counts, calling the kernel again with the rest while it completes fewer. Only the
// calling thread plots: whenever a call has completed rows, every row whose turn it is and
// that is ready, from the top, with plotRow; the rest once all threads have been joined.
// rowsDone, if given, goes up by one as each row is computed. An exception in a row
// (FatalError "Overflow", always the first row of its kernel call) stops the other threads
// before their next kernel call on a row below it; the rows above it are computed and
// plotted, and the exception of the lowest failing row, the one renderPicture would have
// met, is thrown on. Nothing is allocated per batch.
void renderPictureOnThreads(Services& services, View& view, const Complex& z0, int16_t depth, Kernel kernel,
                            PictureCounts counts, int threads, std::atomic<int>* rowsDone = nullptr);

}  // namespace apfel
