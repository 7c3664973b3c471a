// The files apfel-render writes, opened together and filled row by row from the top:
// the PNG with the picture's recipe, the raw palette indices, or both.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "fractal/renderer.h"
#include "output/picture_file.h"
#include "render/render_options.h"

namespace apfel {

class OutputFiles {
 public:
  // Opens the files options name, for a picture of width x height pixels of the view.
  // Throws OutputError.
  OutputFiles(const RenderOptions& options, uint32_t width, uint32_t height, const View& view);

  bool empty() const { return files_.empty(); }
  // The next row into every file. Throws OutputError.
  void writeRow(std::span<const uint8_t> row);
  // Puts every file at its path. Throws OutputError. Files not committed never appear.
  void commit();

 private:
  std::vector<std::unique_ptr<PictureFile>> files_;
};

}  // namespace apfel
