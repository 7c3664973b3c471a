/*
 * Writes each movie frame as a PNG into a temporary folder, with a recipe whose window is that
 * frame's own; write errors are reworded to name the final path instead of the hidden one.
 */
#include "render/frames_folder.h"

#include <array>
#include <cstdio>
#include <string>

#include "fractal/picture.h"
#include "output/atomic_file.h"
#include "output/picture_file.h"
#include "platform/quoted_input.h"

namespace apfel {

FramesFolder::FramesFolder(const std::filesystem::path& folder, const Recipe& recipe)
    : folder_(folder), recipe_{recipe.depth, recipe.z0, {}, recipe.scale, {}} {}

void FramesFolder::frame(int index, const View& view, std::span<const uint8_t> pixels) {
  std::array<char, 32> name{};
  // Index 0 gives frame-00001.png; even ten digits fit the 32 bytes.
  std::snprintf(name.data(), name.size(), "frame-%05d.png", index + 1);
  const std::filesystem::path path = folder_.temporaryPath() / name.data();
  // The user knows the frame by the folder they named, not by the hidden one.
  const std::string shown = quoteInput((folder_.folder() / name.data()).string());
  recipe_.window = view;
  const auto width = static_cast<uint32_t>(kScreenWidth * recipe_.scale);
  try {
    // False means the file was already there, which falls through to the throw at the end.
    if (writeNewPng(path, pixels, width, recipeChunks(recipe_, view))) return;
  } catch (const OutputError& error) {
    std::string message = error.what();
    const std::string hidden = quoteInput(path.string());
    // Only the first mention of the path is replaced; a message without it passes on unchanged.
    if (const std::size_t at = message.find(hidden); at != std::string::npos) message.replace(at, hidden.size(), shown);
    throw OutputError(message);
  }
  throw OutputError("cannot write " + shown + ": it exists already");
}

}  // namespace apfel
