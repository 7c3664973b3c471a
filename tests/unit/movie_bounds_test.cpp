// A movie's bounds hold up to their values and no further: its length, its frames times
// N x N at --scale N, and the memory its encoder needs at the frame size.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "render/movie_bounds.h"

namespace apfel {
namespace {

TEST(MovieBounds, EachBoundHoldsUpToItsValueAndNoFurther) {
  const struct {
    const char* movie;  // empty: the frames folder only
    int scale;
    double seconds;
    std::size_t frames;
    const char* refusal;  // what the message begins with; empty: accepted
  } cases[] = {
      {"m.mp4", 1, 3600.0, 432000, ""},
      {"m.mp4", 1, 3600.0, 432001, "432001 frames of 640 x 480 pixels are too many"},
      {"", 16, 56.0, 1687, ""},
      {"", 16, 56.0, 1688, "1688 frames of 10240 x 7680 pixels are too many: at most 1687 at --scale 16"},
      {"", 4, 3600.0, 27000, ""},
      {"", 4, 3600.5, 27000, "the movie would last 3601 seconds"},
      {"m.mp4", 5, 2.0, 2, ""},
      {"m.mkv", 11, 2.0, 2, ""},
      {"m.mkv", 12, 2.0, 2, "a .mkv movie of 7680 x 5760 frames needs about 9.0 GB of memory"},
      {"m.MKV", 16, 2.0, 2, "a .MKV movie of 10240 x 7680 frames needs about 15.9 GB of memory, more than the 8 GB "
                            "a movie may take: --scale 11 at most"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.movie) + " at " + std::to_string(c.scale) + ", " + std::to_string(c.frames));
    RenderOptions options;
    options.compute.threads = 16;
    options.recipe.scale = c.scale;
    options.moviePath = c.movie;
    if (*c.movie == '\0') options.framesFolder = std::string(1, 'f');  // not = "f": a false overlap warning of GCC 12
    MovieLength length;
    length.seconds = c.seconds;
    if (*c.refusal == '\0') {
      EXPECT_NO_THROW(checkMovieBounds(options, length, c.frames));
      EXPECT_LE(movieMemory(options), kMaxMovieMemory);
      continue;
    }
    try {
      checkMovieBounds(options, length, c.frames);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& refused) {
      EXPECT_EQ(std::string(refused.what()).rfind(c.refusal, 0), 0u) << refused.what();
    }
  }
}

}  // namespace
}  // namespace apfel
