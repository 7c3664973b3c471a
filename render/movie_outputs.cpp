/*
 * Passes each frame, and then the commit, to the outputs the options name; an empty member is an
 * output not asked for.
 */
#include "render/movie_outputs.h"

#include "platform/dimensions.h"

namespace apfel {

MovieOutputs::MovieOutputs(const RenderOptions& options) {
  if (!options.moviePath.empty()) {
    movie_ = std::make_unique<MovieFile>(options.moviePath, kScreenWidth * options.recipe.scale,
                                         kScreenHeight * options.recipe.scale, options.timing.framesPerSecond);
  }
  // If this throws, movie_ is destroyed with its file uncommitted.
  if (!options.framesFolder.empty()) folder_.emplace(options.framesFolder, options.recipe);
}

void MovieOutputs::frame(int index, const View& view, std::span<const uint8_t> pixels) {
  if (movie_) movie_->writeFrame(pixels);
  if (folder_) folder_->frame(index, view, pixels);
}

void MovieOutputs::commit() {
  if (movie_) movie_->commit();
  if (folder_) folder_->commit();
}

}  // namespace apfel
