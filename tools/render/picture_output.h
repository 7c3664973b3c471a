// What apfel-render writes: the picture as an indexed PNG or as raw palette indices, and
// the window as text.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "fractal/renderer.h"

namespace apfel {

// Writes the 640 x 480 palette indices as an 8-bit indexed PNG whose palette is the 16
// standard colours. Throws std::runtime_error when the file cannot be written.
void writePng(const std::string& path, std::span<const uint8_t> pixels);

// Writes the 307,200 palette indices, one byte each, row by row from the top. Throws
// std::runtime_error when the file cannot be written.
void writeRaw(const std::string& path, std::span<const uint8_t> pixels);

// "xMin <hex float>", then xMax, yMax and step, one per line, each value exact.
std::string formatView(const View& view);

}  // namespace apfel
