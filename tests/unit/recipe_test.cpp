// The recipe's arguments read back to the same picture: every binary32 z0 survives the
// round trip through the dialogue's parser bit for bit, with at most nine digits, and
// malformed texts are refused.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/recipe.h"

namespace apfel {
namespace {

void expectRoundTrip(float re, float im) {
  const Recipe recipe{-32768, {re, im}, {{0, 0, 639, 479}, {419, 300, 100, 60}}, 16};
  const std::string text = recipeArguments(recipe);
  const Recipe back = parseRecipeArguments(text);
  EXPECT_EQ(std::bit_cast<uint32_t>(back.z0.re), std::bit_cast<uint32_t>(re)) << text;
  EXPECT_EQ(std::bit_cast<uint32_t>(back.z0.im), std::bit_cast<uint32_t>(im)) << text;
  EXPECT_EQ(back.depth, recipe.depth);
  EXPECT_EQ(back.zooms, recipe.zooms);
  EXPECT_EQ(back.scale, recipe.scale);
}

TEST(Recipe, EveryBinary32ValueReadsBackBitForBit) {
  const float edges[] = {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::min(),
                         std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 0x1.fffffep-127f,
                         -0x1.9addb0p-4f, 0x1.d32bd0p-4f, 1.0f, 0x1.000002p0f, 16777216.0f, 1e-10f};
  for (float re : edges) {
    for (float im : edges) expectRoundTrip(re, im);
  }
  std::mt19937 random(20261224);
  for (int i = 0; i < 20000; ++i) {
    const float re = std::bit_cast<float>(static_cast<uint32_t>(random()));
    const float im = std::bit_cast<float>(static_cast<uint32_t>(random()));
    if (std::isfinite(re) && std::isfinite(im)) expectRoundTrip(re, im);
  }
}

TEST(Recipe, WritesTheFewestDigitsAndTheScaleOnlyWhenNotOne) {
  EXPECT_EQ(recipeArguments(Recipe{50, {0.1f, -0.0f}, {}, 1}), "--depth 50 --z0 0.1,-0");
  EXPECT_EQ(recipeArguments(Recipe{50, {-0x1.9addb0p-4f, 0x1.d32bd0p-4f}, {{1, 2, 3, 4}}, 3}),
            "--depth 50 --z0 -0.100309074,0.114055455 --zoom 1,2,3,4 --scale 3");
}

TEST(Recipe, MalformedTextsAreRefused) {
  const char* texts[] = {
      "",
      "--depth 50",
      "--depth 50 --z0",
      "--z0 0,0 --depth 50",
      "--depth 50 --z0 0,0 --zoom",
      "--depth 50 --z0 0,0 --zoom 1,2,3",
      "--depth 50 --z0 0,0 --zoom 640,0,0,0",
      "--depth 50 --z0 0,0 --scale 2 --zoom 1,2,3,4",  // the scale comes last
      "--depth 50 --z0 0,0 --scale 0",
      "--depth 50 --z0 0,0 --png x.png",
      "--depth 50 --z0 0,0 ",
      " --depth 50 --z0 0,0",
      "--depth 50  --z0 0,0",
      "--depth 32768 --z0 0,0",
      "--depth 50 --z0 1",
      "--depth 50 --z0 1E39,0",
  };
  for (const char* text : texts) EXPECT_THROW(parseRecipeArguments(text), std::invalid_argument) << "'" << text << "'";
}

}  // namespace
}  // namespace apfel
