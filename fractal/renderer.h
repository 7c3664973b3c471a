// The escape-time renderer: derives the pixel size, computes every pixel of the current
// window and plots it row by row.
#pragma once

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

// The palette indices of escape counts, one for each, as pixelColour gives them.
void colourPixels(std::span<const int16_t> counts, int16_t depth, std::span<uint8_t> pixels);

// Derives step, then computes and plots all 640 x 480 pixels, row by row from the top.
// A row is computed whole before its pixels are plotted left to right, so an overflow
// at the first pixel ends the program before anything is drawn. The points of the
// picture's columns and rows are computed once, at its start (see preparePicture).
void renderPicture(Services& services, View& view, const Complex& z0, int16_t depth,
                   Kernel kernel = referenceKernel);

// Plots one computed row left to right, each pixel coloured by pixelColour.
void plotRow(Services& services, int16_t row, std::span<const int16_t, kScreenWidth> counts, int16_t depth);

// The escape counts of a whole picture: row r holds its 640 columns from r * 640 on.
inline constexpr std::size_t kPicturePixels = std::size_t{kScreenHeight} * kScreenWidth;
using PictureCounts = std::span<int16_t, kPicturePixels>;

}  // namespace apfel
