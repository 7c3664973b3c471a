// A PNG put together around image data deflated elsewhere (the page's way) is the file the
// programs write, chunk for chunk, but for how its image data is compressed.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "output/picture_file.h"
#include "output/png_layout.h"
#include "output/recipe.h"
#include "platform/dimensions.h"
#include "tests/support/png_chunks.h"
#include "tests/support/png_reading.h"
#include "tests/support/temp_folder.h"

namespace apfel {
namespace {

std::vector<uint8_t> zlibOf(const std::vector<uint8_t>& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

// The chunks but the image data's, and the image data inflated.
struct Parts {
  std::vector<std::string> chunks;  // type and data
  std::string image;
};
Parts partsOf(const std::filesystem::path& png) {
  Parts parts;
  std::string compressed;
  for (const testing::PngChunk& chunk : testing::readChunks(png)) {
    if (chunk.type == "IDAT") {
      if (compressed.empty()) parts.chunks.push_back("IDAT");
      compressed += chunk.data;
    } else {
      parts.chunks.push_back(chunk.type + chunk.data);
    }
  }
  uLongf size = kScreenWidth * kScreenHeight * 2;
  parts.image.resize(size);
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(parts.image.data()), &size,
                       reinterpret_cast<const Bytef*>(compressed.data()), static_cast<uLong>(compressed.size())),
            Z_OK);
  parts.image.resize(size);
  return parts;
}

TEST(PngLayout, IsTheProgramsPngButForTheCompression) {
  testing::TempFolder folder("apfel-png-layout");
  ASSERT_FALSE(folder.path().empty());
  // Every colour, in runs of different lengths along the rows.
  std::vector<uint8_t> pixels(kScreenWidth * kScreenHeight);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i / (1 + i % 7)) % 16);
  const Recipe recipe = parseRecipeArguments("--depth 300 --z0 -0.25,0.125 --zoom 200,100,359,220");
  const std::vector<TextChunk> text = recipeChunks(recipe, View{-1.5f, 0.5f, 1.0f, 0.003125f});
  ASSERT_TRUE(writeNewPng(folder.path() / "native.png", pixels, kScreenWidth, text));

  const std::vector<uint8_t> around =
      pngAround(kScreenWidth, kScreenHeight, text, zlibOf(pngImageData(pixels, kScreenWidth)));
  std::ofstream(folder.path() / "around.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(around.data()), static_cast<std::streamsize>(around.size()));

  const Parts native = partsOf(folder.path() / "native.png");
  const Parts ours = partsOf(folder.path() / "around.png");
  EXPECT_EQ(ours.chunks, native.chunks);
  EXPECT_TRUE(ours.image == native.image) << "the image data differs";
  // And it reads as a PNG, checksums and all.
  const testing::PngContents contents = testing::loadPng(folder.path() / "around.png");
  EXPECT_TRUE(contents.pixels == pixels);
  EXPECT_EQ(testing::pngText(contents, "apfel"), "--depth 300 --z0 -0.25,0.125 --zoom 200,100,359,220");
}

}  // namespace
}  // namespace apfel
