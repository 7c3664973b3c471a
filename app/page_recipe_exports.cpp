// The functions the page calls for recipes (apfel-recipes.js), all on the page's own
// thread: the start, the picture on the screen and its recipe, a PNG of it put together
// around the page's deflate, and the recipe of a PNG read in pieces the page hands in and
// inflated by the page. A refusal leaves its one line, escaped, at apfel_web_message.
#include <emscripten.h>

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/page_recipes.h"
#include "output/atomic_file.h"
#include "output/png_layout.h"
#include "output/png_text_search.h"
#include "output/recipe.h"
#include "platform/dimensions.h"
#include "platform/quoted_input.h"
#include "platform/web/page_link.h"

namespace {

// Filled here and read by the page right after the call that filled it.
std::string message;
std::string recipeText;
std::vector<uint8_t> imageData;
std::vector<uint8_t> pngFile;
std::optional<apfel::PagePicture> saving;
std::optional<apfel::PngTextSearch> search;
std::string searchName;

std::string_view bytesAt(const uint8_t* bytes, int length) {
  return {reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)};
}

// The step the search stands at, or -1 with the message where it refused the file.
template <typename Act>
int searchStep(Act act) {
  try {
    act();
    return static_cast<int>(search->step());
  } catch (const apfel::OutputError& error) {
    message = std::string("apfel: ") + error.what();
  }
  search.reset();
  return -1;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void apfel_web_start(const uint8_t* recipe, int length) {
  apfel::pageRecipes().start(std::string(bytesAt(recipe, length)));
}

// The longest recipe text a start or a PNG may hold.
EMSCRIPTEN_KEEPALIVE int apfel_web_max_recipe_bytes() { return static_cast<int>(apfel::kMaxRecipeBytes); }

EMSCRIPTEN_KEEPALIVE const char* apfel_web_message() { return message.c_str(); }

// The message as a line on the page's terminal, where the program has no line of its own
// being edited there; 0 when it could not go there.
EMSCRIPTEN_KEEPALIVE int apfel_web_tell_message() { return apfel::pageLink().tell(message) ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE uint32_t apfel_web_picture_version() { return apfel::pageRecipes().pictureVersion(); }

// The recipe of the picture on the screen ("" before the first or past the zooms a
// recipe may hold).
EMSCRIPTEN_KEEPALIVE const char* apfel_web_picture_recipe() {
  const std::optional<apfel::PagePicture> picture = apfel::pageRecipes().picture();
  recipeText = picture ? picture->recipe : std::string();
  return recipeText.c_str();
}

// Saving the picture on the screen: its image data to deflate, at apfel_web_save_data
// (0 bytes: no picture yet); then apfel_web_save_finish with the zlib stream of it gives
// the PNG file at apfel_web_save_file.
EMSCRIPTEN_KEEPALIVE int apfel_web_save_begin() {
  saving = apfel::pageRecipes().picture();
  imageData = saving ? apfel::pngImageData(saving->pixels, apfel::kScreenWidth) : std::vector<uint8_t>();
  return static_cast<int>(imageData.size());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* apfel_web_save_data() { return imageData.data(); }
EMSCRIPTEN_KEEPALIVE int apfel_web_save_finish(const uint8_t* zlibStream, int length) {
  if (!saving) return 0;
  pngFile = apfel::pngAround(apfel::kScreenWidth, apfel::kScreenHeight, saving->text,
                             {zlibStream, static_cast<std::size_t>(length)});
  imageData.clear();
  saving.reset();
  return static_cast<int>(pngFile.size());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* apfel_web_save_file() { return pngFile.data(); }

// Reading the recipe of a PNG the page was given, named `name` (UTF-8). Each call returns
// the search's step (0: read apfel_web_png_count bytes from apfel_web_png_offset and hand
// them to apfel_web_png_give; 1: inflate the apfel_web_png_compressed_length bytes at
// apfel_web_png_compressed and hand the text to apfel_web_png_inflated; 2: found, see
// apfel_web_png_recipe; 3: none), or -1 with the message.
EMSCRIPTEN_KEEPALIVE int apfel_web_png_open(const char* name) {
  searchName = apfel::quoteInput(name);
  return searchStep([&] { search.emplace(searchName, apfel::kRecipeKey, apfel::kMaxRecipeBytes); });
}
EMSCRIPTEN_KEEPALIVE double apfel_web_png_offset() { return static_cast<double>(search->offset()); }
EMSCRIPTEN_KEEPALIVE int apfel_web_png_count() { return static_cast<int>(search->count()); }
EMSCRIPTEN_KEEPALIVE int apfel_web_png_give(const uint8_t* bytes, int length) {
  return searchStep([&] { search->give(bytesAt(bytes, length)); });
}
// The page could not read the file (the browser's reason).
EMSCRIPTEN_KEEPALIVE void apfel_web_png_unreadable(const char* reason) {
  message = "apfel: cannot read " + searchName + ": " + apfel::quoteInput(reason);
  search.reset();
}
EMSCRIPTEN_KEEPALIVE const uint8_t* apfel_web_png_compressed() {
  return reinterpret_cast<const uint8_t*>(search->compressed().data());
}
EMSCRIPTEN_KEEPALIVE int apfel_web_png_compressed_length() { return static_cast<int>(search->compressed().size()); }
// outcome 0: the text inflated (at most the limit); 1: the inflater passed the limit and
// was stopped; 2: the stream does not inflate.
EMSCRIPTEN_KEEPALIVE int apfel_web_png_inflated(const uint8_t* text, int length, int outcome) {
  return searchStep([&] {
    if (outcome == 1) search->inflatedTooLong();
    if (outcome != 0) search->notInflating();
    search->inflated(std::string(bytesAt(text, length)));
  });
}

// Once the search has ended: 1 when the file's recipe can be rendered, its text (as the
// programs write it) at apfel_web_recipe_text; -1 with the message when the file holds
// none or one that does not read.
EMSCRIPTEN_KEEPALIVE int apfel_web_png_recipe() {
  const bool found = search && search->step() == apfel::PngTextSearch::Step::Found;
  std::string text = found ? search->text() : std::string();
  search.reset();
  if (!found) {
    message = "apfel: " + searchName + " holds no recipe of a picture";
    return -1;
  }
  try {
    recipeText = apfel::recipeArguments(apfel::parseRecipeArguments(text));
  } catch (const std::invalid_argument& fault) {
    message = "apfel: the recipe in " + searchName + ": " + fault.what();
    return -1;
  }
  return 1;
}
EMSCRIPTEN_KEEPALIVE const char* apfel_web_recipe_text() { return recipeText.c_str(); }

}  // extern "C"
