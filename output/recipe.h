// The recipe of a picture: the apfel-render arguments that reproduce it bit for bit, and
// the text chunks that every PNG of the programs carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fractal/complex.h"
#include "fractal/picture.h"
#include "fractal/view.h"
#include "output/picture_file.h"

namespace apfel {

// Two opposite corners of a zoom frame in screen pixels, in the order they were chosen.
struct ZoomFrame {
  int16_t xa = 0, ya = 0, xb = 0, yb = 0;
  friend bool operator==(const ZoomFrame&, const ZoomFrame&) = default;
};

// The answers of the dialogue, every zoom from the first picture on, and the scale the
// last picture is rendered at; and a first window in place of the one z0^2 gives, if any.
struct Recipe {
  int16_t depth = 0;
  Complex z0;
  std::vector<ZoomFrame> zooms;
  int scale = 1;
  std::optional<View> window;  // xMin, xMax and yMax; the step follows as for every picture
};

// The most zooms a recipe holds. A zoom takes a drag and a render: ten thousand are a day
// of a user's zooming, and a recipe of them renders ten thousand pictures again. Neither
// program writes a recipe with more; one read with more is refused before anything is
// computed.
inline constexpr std::size_t kMaxZooms = 10000;

// The longest recipe recipeArguments writes: "--depth -32768", " --z0 " and two parts of
// at most 15 characters ("-1.17549435e-38") with their comma, " --window " and three
// such parts with two commas, kMaxZooms times " --zoom 639,479,639,479" and " --scale 16".
inline constexpr std::size_t kLongestRecipe = 14 + 6 + 15 + 1 + 15 + 10 + 3 * 15 + 2 + kMaxZooms * 23 + 11;
// The most bytes of recipe text read from a file, also after inflating a compressed
// chunk: the longest recipe with room to spare, and little enough to hold and parse at
// once.
inline constexpr std::size_t kMaxRecipeBytes = 256 * 1024;
static_assert(kLongestRecipe <= kMaxRecipeBytes);

// The key of the chunk that holds the recipe's arguments.
inline constexpr char kRecipeKey[] = "apfel";

// "--depth D --z0 RE,IM [--window XMIN,XMAX,YMAX] --zoom X1,Y1,X2,Y2 ... [--scale N]" (the
// window when there is one, the scale when it is not 1): each real with the fewest decimal
// digits that read back through the dialogue's parser to the same binary32 value.
std::string recipeArguments(const Recipe& recipe);

// Reads what recipeArguments writes: "--depth" and "--z0" once each, at most one
// "--window" after them, then up to kMaxZooms "--zoom" and at most one "--scale" at the end, words separated by single blanks, each
// value in the syntax of its option. Throws std::invalid_argument naming the fault; a
// text longer than kMaxRecipeBytes or with more zooms is refused before it is parsed.
Recipe parseRecipeArguments(std::string_view text);

// "XMIN,XMAX,YMAX": three binary32 values, each as the dialogue reads a real or as a
// hexadecimal float that is a binary32 value exactly ("-0x1.d66664p-1"), finite, with xMin
// not beyond xMax. The step is left 0. Throws std::invalid_argument naming the fault.
View parseWindow(std::string_view text);

// "X1,Y1,X2,Y2", columns 0..639 and rows 0..479, the positions the pointer can report.
// Throws std::invalid_argument naming the fault.
ZoomFrame parseZoomFrame(std::string_view text);

// "xMin <hex float>", then xMax, yMax and step, one per line, each value exact.
std::string formatView(const View& view);

// Software ("apfel VERSION"), the recipe's arguments and the View of the picture. A
// recipe with more than kMaxZooms zooms would not read back: its chunk is left out.
std::vector<TextChunk> recipeChunks(const Recipe& recipe, const View& view);

}  // namespace apfel
