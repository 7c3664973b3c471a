#include "render/frames_folder.h"

#include <array>
#include <cstdio>
#include <string>
#include <system_error>

#include "fractal/picture.h"
#include "output/atomic_file.h"
#include "output/picture_file.h"
#include "platform/quoted_input.h"

namespace apfel {

FramesFolder::FramesFolder(std::filesystem::path folder, const Recipe& recipe)
    : folder_(std::move(folder)), recipe_{recipe.depth, recipe.z0, {}, recipe.scale, {}} {
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error) throw OutputError("cannot create " + quoteInput(folder_.string()) + ": " + error.message());
}

void FramesFolder::frame(int index, const View& view, std::span<const uint8_t> pixels) {
  std::array<char, 32> name{};
  std::snprintf(name.data(), name.size(), "frame-%05d.png", index + 1);
  const std::filesystem::path path = folder_ / name.data();
  recipe_.window = view;
  const auto width = static_cast<uint32_t>(kScreenWidth * recipe_.scale);
  if (!writeNewPng(path, pixels, width, recipeChunks(recipe_, view))) {
    throw OutputError("cannot write " + quoteInput(path.string()) + ": it exists already");
  }
}

}  // namespace apfel
