// Recipes between the viewer and its web page: the recipe the page starts from (its
// address's, or none), and the picture on the screen with its recipe, for the page's
// address and for saving it as a PNG. The page's calls come from the page's thread, the
// program's from the program thread: every member is taken under the one lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "app/recipe_trail.h"
#include "output/picture_file.h"
#include "platform/screen.h"
#include "platform/web/page_link.h"

namespace apfel {

// A complete picture as saving it needs it.
struct PagePicture {
  std::string recipe;  // recipeArguments of the picture; empty past kMaxZooms zooms
  std::vector<TextChunk> text;  // the PNG's text chunks, as the programs write them
  std::vector<uint8_t> pixels;  // 640 x 480 palette indices, row by row
};

class PageRecipes {
 public:
  // ---- called by the page ----

  // The recipe's text to start from (the bytes of the address's fragment, decoded;
  // empty: the dialogue), once, before the program needs it.
  void start(std::string recipe);
  // A count that changes with every complete picture; 0 before the first.
  uint32_t pictureVersion();
  // The last complete picture; nullopt before the first.
  std::optional<PagePicture> picture();

  // ---- called by the program ----

  // Waits for the page's start (letting the page run meanwhile).
  std::string awaitStart(PageLink& link);
  void pictureComplete(PagePicture picture);

 private:
  std::mutex mutex_;
  std::optional<std::string> start_;
  uint32_t version_ = 0;
  std::optional<PagePicture> picture_;
};

// The one set of this program, which the page's calls reach.
PageRecipes& pageRecipes();

// Hands every complete picture, with the recipe that renders it again, to pageRecipes().
class PagePictureObserver final : public PictureObserver {
 public:
  // The pictures are taken from this screen; the trail holds the start's recipe, if any.
  PagePictureObserver(const Screen& screen, RecipeTrail trail) : screen_(screen), trail_(std::move(trail)) {}
  void pictureComplete(const ProgramState& state) override;

 private:
  const Screen& screen_;
  RecipeTrail trail_;
};

}  // namespace apfel
