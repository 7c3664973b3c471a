// What a movie may cost, checked before anything of it is computed, so that a slip of
// the keyboard cannot start a run of days or one that needs more memory than a machine
// has: how long it runs, how many pixels its frames hold together (the time to compute
// and encode them grows with those) and the memory it needs.
#pragma once

#include <cstddef>

#include "render/render_options.h"
#include "render/zoom_path.h"

namespace apfel {

// One hour, also for the length a movie takes by default.
inline constexpr double kMaxMovieSeconds = 3600.0;
// Frames times N x N at --scale N: as many pixels as an hour at 120 frames a second of
// 640 x 480 frames.
inline constexpr long long kMaxMovieScreens = 432000;
// The memory a movie may need, as movieMemory estimates it.
inline constexpr double kMaxMovieMemory = 8e9;
// What a movie file's encoder holds a pixel of a frame (its own frames and look-ahead,
// the frames waiting for it, a packet's worst case), measured from 640 x 480 to
// 10240 x 7680 with some room: the lossless one held 98 to 193 bytes; the H.264 one,
// which codes each pixel as a 2 x 2 block, about 470 at --scale 4 (69 to 83 for each
// of the four pixels it codes).
inline constexpr int kH264BytesPerPixel = 480;
inline constexpr int kFfv1BytesPerPixel = 200;

// The bytes the movie holds at its most, estimated from above: the frames being computed
// and, for a movie file, what its encoder holds.
double movieMemory(const RenderOptions& options);

// Throws std::invalid_argument, one line saying which bound the movie passes and what
// is possible, when its length, its frames' pixels or its memory pass their bound.
void checkMovieBounds(const RenderOptions& options, const MovieLength& length, std::size_t frames);

}  // namespace apfel
