// A movie's frames as PNG files in a folder: frame-00001.png on, each with the recipe of
// its own window, so that any frame can be rendered again or printed large.
#pragma once

#include <filesystem>

#include "output/atomic_folder.h"
#include "output/recipe.h"
#include "render/movie_render.h"

namespace apfel {

class FramesFolder final : public FrameSink {
 public:
  // Makes the folder's hidden temporary folder (see AtomicFolder). Throws OutputError.
  FramesFolder(const std::filesystem::path& folder, const Recipe& recipe);

  // Writes frame-NNNNN.png (index + 1, five digits or more) into the temporary folder.
  // Throws OutputError, naming the file by its place in the folder.
  void frame(int index, const View& view, std::span<const uint8_t> pixels) override;
  // Puts every frame written into the folder, all together; without it none appears.
  // Throws OutputError (also when another program took a frame's name meanwhile).
  void commit() { folder_.commit(); }

 private:
  AtomicFolder folder_;
  Recipe recipe_;  // depth, z0 and scale; the window and no zooms, for each frame
};

}  // namespace apfel
