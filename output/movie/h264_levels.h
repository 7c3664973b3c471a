// The H.264 levels an .mp4 movie may claim: the lowest one that holds a frame size and
// frame rate, with the rate cap and coded picture buffer the encoder keeps to at it.
#pragma once

#include <cstdint>
#include <optional>

namespace apfel {

struct H264Level {
  int idc;                     // level_idc as the stream carries it: 31 is level 3.1
  int64_t maxMacroblocksPerSecond;
  int maxFrameMacroblocks;
  int64_t maxBitsPerSecond;    // of the High profile
  int64_t maxBufferBits;       // the coded picture buffer, of the High profile
};

// The lowest level that holds frames of width x height pixels (the encoded frame's size)
// at framesPerSecond; nullopt when no level does. Width, height and rate are positive.
std::optional<H264Level> h264LevelFor(int width, int height, int framesPerSecond);

// The limits of the level of this level_idc; nullopt for a number that names none.
std::optional<H264Level> h264Level(int idc);

// The macroblocks of 16 x 16 pixels of a frame, a partial one at an edge counted whole.
int64_t h264FrameMacroblocks(int width, int height);

}  // namespace apfel
