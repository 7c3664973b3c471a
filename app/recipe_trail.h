// The recipe of the picture on the screen, kept up as the pictures come: the dialogue's
// answers, or the recipe the run started from, and every zoom since.
#pragma once

#include "app/program.h"
#include "output/recipe.h"

namespace apfel {

class RecipeTrail {
 public:
  // The first picture is the one of the dialogue's answers.
  RecipeTrail() = default;
  // The first picture is the last one of this recipe, shown at the screen's own scale.
  explicit RecipeTrail(Recipe start);

  // After each picture, with the state the observer is given.
  void pictureComplete(const ProgramState& state);
  // The recipe of the last picture passed to pictureComplete; it may hold more than
  // kMaxZooms zooms.
  const Recipe& recipe() const { return recipe_; }
  int pictures() const { return pictures_; }

 private:
  Recipe recipe_;
  bool started_ = false;  // the recipe's depth and z0 are there before the first picture
  int pictures_ = 0;
};

}  // namespace apfel
