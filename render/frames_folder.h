// A movie's frames as PNG files in a folder: frame-00001.png on, each with the recipe of
// its own window, so that any frame can be rendered again or printed large.
#pragma once

#include <filesystem>

#include "output/recipe.h"
#include "render/movie_render.h"

namespace apfel {

class FramesFolder final : public FrameSink {
 public:
  // Creates the folder when missing. Throws OutputError.
  FramesFolder(std::filesystem::path folder, const Recipe& recipe);

  // Writes frame-NNNNN.png (index + 1, five digits or more), complete or not at all; a
  // file of that name written meanwhile by another program is not replaced. Throws
  // OutputError.
  void frame(int index, const View& view, std::span<const uint8_t> pixels) override;

 private:
  const std::filesystem::path folder_;
  Recipe recipe_;  // depth, z0 and scale; the window and no zooms, for each frame
};

}  // namespace apfel
