// Where a zoom movie's frames go: the movie file, the frames folder, or both.
#pragma once

#include <memory>
#include <optional>

#include "output/movie/movie_file.h"
#include "render/frames_folder.h"
#include "render/movie_render.h"
#include "render/render_options.h"

namespace apfel {

class MovieOutputs final : public FrameSink {
 public:
  // Opens the movie file (its temporary file) and the frames folder's temporary folder,
  // as options name them, for frames of the recipe's scale. Throws OutputError.
  explicit MovieOutputs(const RenderOptions& options);

  // The frame into the movie and as a file of the folder. Throws OutputError.
  void frame(int index, const View& view, std::span<const uint8_t> pixels) override;
  // Completes the movie and puts it at its path, then the frames into their folder (a
  // movie that fails leaves no frames that would stop the same command run again).
  // Throws OutputError. Without it neither the movie nor any frame appears.
  void commit();

 private:
  std::unique_ptr<MovieFile> movie_;
  std::optional<FramesFolder> folder_;
};

}  // namespace apfel
