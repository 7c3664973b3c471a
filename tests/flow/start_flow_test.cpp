// Whole runs on the scripted backend that continue from a recipe in place of the dialogue:
// the first picture is the recipe's last one, as apfel-render renders it, the recipe kept
// up after it holds the recipe's zooms and the new ones, and a way that overflows ends the
// run as the zooms along it would have.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "app/recipe_trail.h"
#include "output/recipe.h"
#include "platform/scripted/scripted_services.h"
#include "render/recipe_pictures.h"
#include "render/scaled_render.h"

namespace apfel {
namespace {

// The recipe's last picture as apfel-render renders it.
std::vector<uint8_t> lastPicture(const Recipe& recipe) {
  Picture picture;
  preparePicture(picture, pictureWindows(recipe).back(), recipe.z0, recipe.depth);
  std::vector<uint8_t> pixels;
  renderScaled(picture, referenceKernel, 1,
               [&pixels](std::span<const uint8_t> row) { pixels.insert(pixels.end(), row.begin(), row.end()); });
  return pixels;
}

// Keeps the recipe and the screen of every complete picture.
struct TrailObserver : PictureObserver {
  TrailObserver(const Screen& shown, RecipeTrail start) : screen(shown), trail(std::move(start)) {}
  void pictureComplete(const ProgramState& state) override {
    trail.pictureComplete(state);
    recipes.push_back(recipeArguments(trail.recipe()));
    screens.emplace_back(screen.pixels().begin(), screen.pixels().end());
  }
  const Screen& screen;
  RecipeTrail trail;
  std::vector<std::string> recipes;
  std::vector<std::vector<uint8_t>> screens;
};

ProgramStart startOf(const Recipe& recipe) {
  return {recipe.depth, recipe.z0, [&recipe] { return pictureWindows(recipe).back(); }};
}

TEST(StartFlow, TheFirstPictureIsTheRecipesLastAndItsZoomsFollowIt) {
  const char* const texts[] = {
      "--depth 60 --z0 0.25,-0.125 --zoom 100,60,419,300 --zoom 0,479,320,0",
      "--depth 80 --z0 0,0 --window -0.8,-0.6,0.2 --zoom 10,20,330,260 --scale 3",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const Recipe recipe = parseRecipeArguments(text);
    ScriptedServices services;
    // A drag from (320, 240) to (479, 359), then Esc in the next first corner.
    services.pointer = {{320, 240, true}, {479, 359, true}, {479, 359, false}, {10, 10, false}};
    services.keysAtPoll = {{3, KeyString::character(kEsc)}};
    ProgramState state;
    PictureThreads threads(1);
    TrailObserver observer(services.screen, RecipeTrail(recipe));
    const ProgramStart start = startOf(recipe);
    EXPECT_EQ(runApfel(services, state, threads, referenceKernel, &observer, &start), 0);
    // No prompt: the transcript starts with the graphics screen.
    EXPECT_EQ(services.transcript.rfind("[graphics]", 0), 0u) << services.transcript;
    ASSERT_EQ(observer.screens.size(), 2u);
    EXPECT_TRUE(observer.screens[0] == lastPicture(recipe)) << "not the recipe's last picture";
    // The recipe of the picture on the screen: at the screen's own scale.
    Recipe shown = recipe;
    shown.scale = 1;
    EXPECT_EQ(observer.recipes[0], recipeArguments(shown));
    shown.zooms.push_back({320, 240, 479, 359});
    EXPECT_EQ(observer.recipes[1], recipeArguments(shown));
    EXPECT_TRUE(observer.screens[1] == lastPicture(shown)) << "not the zoomed recipe's picture";
  }
}

TEST(StartFlow, AWayThatOverflowsEndsTheRunWithOverflowBeforeTheGraphicsScreen) {
  // The first window's lower rows lie beyond binary32: the picture before the zoom fails.
  const Recipe recipe = parseRecipeArguments("--depth 5 --z0 0,0 --window -3E38,3E38,-3E38 --zoom 0,0,639,479");
  ScriptedServices services;
  ProgramState state;
  PictureThreads threads(1);
  TrailObserver observer(services.screen, RecipeTrail(recipe));
  const ProgramStart start = startOf(recipe);
  EXPECT_EQ(runApfel(services, state, threads, referenceKernel, &observer, &start), 0);
  EXPECT_EQ(services.transcript, "\nOverflow\n");
  EXPECT_TRUE(observer.screens.empty());
  EXPECT_TRUE(services.ended);
}

}  // namespace
}  // namespace apfel
