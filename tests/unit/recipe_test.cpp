// The recipe's arguments read back to the same picture: every binary32 z0 survives the
// round trip through the dialogue's parser bit for bit, with at most nine digits, and
// malformed texts are refused.
#include <gtest/gtest.h>

#include <algorithm>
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

bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// z0, and the same values as a window (the smaller first).
void expectRoundTrip(float re, float im) {
  const View window{std::min(re, im), std::max(re, im), re, 0.0f};
  const Recipe recipe{-32768, {re, im}, {{0, 0, 639, 479}, {419, 300, 100, 60}}, 16, window};
  const std::string text = recipeArguments(recipe);
  const Recipe back = parseRecipeArguments(text);
  EXPECT_TRUE(sameBits(back.z0.re, re) && sameBits(back.z0.im, im)) << text;
  ASSERT_TRUE(back.window.has_value()) << text;
  EXPECT_TRUE(sameBits(back.window->xMin, window.xMin) && sameBits(back.window->xMax, window.xMax) &&
              sameBits(back.window->yMax, window.yMax))
      << text;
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
  EXPECT_EQ(recipeArguments(Recipe{50, {0.1f, -0.0f}, {}, 1, {}}), "--depth 50 --z0 0.1,-0");
  EXPECT_EQ(recipeArguments(Recipe{50, {-0x1.9addb0p-4f, 0x1.d32bd0p-4f}, {{1, 2, 3, 4}}, 3, {}}),
            "--depth 50 --z0 -0.100309074,0.114055455 --zoom 1,2,3,4 --scale 3");
}

// The longest recipe the programs write reads back; one zoom more is refused, and so is
// a text beyond the bound on its bytes, before anything of it is parsed.
TEST(Recipe, TheLongestRecipeReadsBackAndOneZoomMoreIsRefused) {
  Recipe longest{-32768, {-0x1p-126f, -0x1.fffffep+127f}, std::vector<ZoomFrame>(kMaxZooms, {639, 479, 639, 479}), 16,
                 View{-0x1.fffffep+127f, -0x1.fffffep+127f, -0x1.fffffep+127f, 0.0f}};
  const std::string text = recipeArguments(longest);
  EXPECT_LE(text.size(), kLongestRecipe);
  EXPECT_GE(text.size(), kLongestRecipe - 8);  // the bound allows 15 characters a real; 14 are the most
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

// A window is three binary32 values: as the dialogue reads reals, or as hexadecimal floats
// that hold no more bits than binary32 has.
TEST(Recipe, WindowsAreThreeBinary32Values) {
  const struct {
    const char* text;
    float xMin, xMax, yMax;
  } accepted[] = {
      {"-0x1.d66664p-1,-0x1.d66660p-1,0x1.2p-3", -0x1.d66664p-1f, -0x1.d6666p-1f, 0x1.2p-3f},
      {"-2.8,2.8,2.1", -2.8f, 2.8f, 2.1f},
      {"0X1P-149,+0x1.fffffep127,-.5", 0x1p-149f, 0x1.fffffep127f, -0.5f},
      {"1,1,0", 1.0f, 1.0f, 0.0f},  // no width: one colour, as a zoom to one column gives
  };
  for (const auto& c : accepted) {
    const View window = parseWindow(c.text);
    EXPECT_TRUE(sameBits(window.xMin, c.xMin) && sameBits(window.xMax, c.xMax) && sameBits(window.yMax, c.yMax))
        << c.text;
  }
  for (const char* refused : {"0x1.0000001p0,2,3",  // more bits than binary32
                              "0x1p128,0x1p129,0",   // beyond the range
                              "inf,1,1", "1,2", "1,2,3,4", "2,1,0", "0x,1,1", "1,,2", "0x1p-150,1,1"}) {
    EXPECT_THROW(parseWindow(refused), std::invalid_argument) << refused;
  }
  // In a recipe the window comes right after z0.
  EXPECT_TRUE(parseRecipeArguments("--depth 5 --z0 0,0 --window 0,1,1 --zoom 1,2,3,4").window.has_value());
  EXPECT_THROW(parseRecipeArguments("--depth 5 --z0 0,0 --zoom 1,2,3,4 --window 0,1,1"), std::invalid_argument);
  EXPECT_THROW(parseRecipeArguments("--depth 5 --z0 0,0 --window 0,1,1 --window 0,1,1"), std::invalid_argument);
}

}  // namespace
}  // namespace apfel
