/*
 * Passes recipes and pictures between the page and the program through one shared, locked object.
 * A completed picture replaces the last one and raises the version; the start recipe goes the
 * other way, to awaitStart.
 */
#include "app/page_recipes.h"

#include <utility>

#include "output/recipe.h"

namespace apfel {

namespace {

// How long one wait for the page's start lasts: it comes as soon as the page has the
// program, before any input.
constexpr int kStartWaitMs = 5;

}  // namespace

void PageRecipes::start(std::string recipe) {
  const std::lock_guard lock(mutex_);
  // The first start wins, even an empty one, since the optional then holds a value.
  if (!start_) start_ = std::move(recipe);
}

uint32_t PageRecipes::pictureVersion() {
  const std::lock_guard lock(mutex_);
  return version_;
}

std::optional<PagePicture> PageRecipes::picture() {
  const std::lock_guard lock(mutex_);
  return picture_;
}

std::string PageRecipes::awaitStart(PageLink& link) {
  for (;;) {
    {
      // Released before the wait, as start() needs this lock to deliver the recipe.
      const std::lock_guard lock(mutex_);
      if (start_) return *start_;
    }
    link.waitForInput(kStartWaitMs);
  }
}

void PageRecipes::pictureComplete(PagePicture picture) {
  const std::lock_guard lock(mutex_);
  picture_ = std::move(picture);
  ++version_;
}

PageRecipes& pageRecipes() {
  static PageRecipes recipes;
  return recipes;
}

void PagePictureObserver::pictureComplete(const ProgramState& state) {
  trail_.pictureComplete(state);
  const Recipe& recipe = trail_.recipe();
  // Exactly kMaxZooms zooms still give a recipe; one more leaves it empty, but the picture is
  // handed over all the same.
  pageRecipes().pictureComplete(PagePicture{recipe.zooms.size() <= kMaxZooms ? recipeArguments(recipe) : std::string(),
                                            recipeChunks(recipe, state.view),
                                            {screen_.pixels().begin(), screen_.pixels().end()}});
}

}  // namespace apfel
