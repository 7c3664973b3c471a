/*
 * Passes each row and the commit to the files the options name, the PNG before the raw one.
 */
#include "render/output_files.h"

#include "output/recipe.h"

namespace apfel {

OutputFiles::OutputFiles(const RenderOptions& options, uint32_t width, uint32_t height, const View& view) {
  if (!options.pngPath.empty()) {
    files_.push_back(createPng(options.pngPath, width, height, recipeChunks(options.recipe, view)));
  }
  if (!options.rawPath.empty()) files_.push_back(createRaw(options.rawPath));
}

void OutputFiles::writeRow(std::span<const uint8_t> row) {
  for (const auto& file : files_) file->writeRow(row);
}

void OutputFiles::commit() {
  // When a commit throws, the files before it are already committed.
  for (const auto& file : files_) file->commit();
}

}  // namespace apfel
