// Binary32 parts whose squares' binary64 difference lands exactly on a binary32 midpoint:
// the cases where binary64 arithmetic alone may round t.re differently from the picture's
// 64-bit-significand rule.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "fractal/exact_round.h"

namespace apfel {

struct MidpointSquare {
  float zr, zi;
};

// zr is drawn at random from [0.5, 2) * 2^scale, m is the binary32 midpoint just below zr^2, and zi
// runs over the binary32 roots of zr^2 - m and their neighbours; the pairs whose binary64
// difference equals a midpoint are kept. Deterministic for a seed.
inline std::vector<MidpointSquare> midpointSquares(int scale, int draws, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> zrDraw(0.5, 2.0);
  std::vector<MidpointSquare> found;
  for (int i = 0; i < draws; ++i) {
    const float zr = std::ldexp(static_cast<float>(zrDraw(random)), scale);
    const double square = static_cast<double>(zr) * zr;
    float below = static_cast<float>(square);
    if (static_cast<double>(below) > square) below = std::nextafter(below, 0.0f);
    const double m = (static_cast<double>(std::nextafter(below, 0.0f)) + below) / 2;
    float zi = static_cast<float>(std::sqrt(square - m));
    zi = std::nextafter(std::nextafter(zi, 0.0f), 0.0f);
    for (int k = 0; k < 5; ++k, zi = std::nextafter(zi, INFINITY)) {
      if (isBinary32Midpoint(square - static_cast<double>(zi) * zi)) found.push_back({zr, zi});
    }
  }
  return found;
}

}  // namespace apfel
