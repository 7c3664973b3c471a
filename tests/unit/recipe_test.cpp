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

// The longest recipe the programs write reads back; one zoom more is refused, and so is
// a text beyond the bound on its bytes, before anything of it is parsed.
TEST(Recipe, TheLongestRecipeReadsBackAndOneZoomMoreIsRefused) {
  Recipe longest{-32768, {-0x1p-126f, -0x1.fffffep+127f}, std::vector<ZoomFrame>(kMaxZooms, {639, 479, 639, 479}), 16};
  const std::string text = recipeArguments(longest);
  EXPECT_LE(text.size(), kLongestRecipe);
  EXPECT_GE(text.size(), kLongestRecipe - 2);
  const Recipe back = parseRecipeArguments(text);
  EXPECT_EQ(back.zooms, longest.zooms);
  EXPECT_EQ(back.scale, 16);
  const View view{};
  EXPECT_EQ(recipeChunks(longest, view).at(1), (TextChunk{kRecipeKey, text}));

  longest.zooms.push_back({0, 0, 1, 1});
  try {
    parseRecipeArguments(recipeArguments(longest));
    ADD_FAILURE() << "one zoom more was read";
  } catch (const std::invalid_argument& refused) {
    EXPECT_NE(std::string(refused.what()).find("10000 zooms"), std::string::npos) << refused.what();
  }
  // The picture keeps its other chunks; a recipe that would not read back is not written.
  const std::vector<TextChunk> chunks = recipeChunks(longest, view);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].key, "Software");
  EXPECT_EQ(chunks[1].key, "View");

  // Words enough for a million zooms, none of them looked at.
  std::string many = "--depth 50 --z0 0,0";
  for (int i = 0; i < 20002; ++i) many += " x";
  EXPECT_THROW(parseRecipeArguments(many), std::invalid_argument);
  EXPECT_THROW(parseRecipeArguments("--depth 50 --z0 " + std::string(kMaxRecipeBytes, '1')), std::invalid_argument);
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
