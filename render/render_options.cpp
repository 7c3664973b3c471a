#include "render/render_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <array>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "options/option_values.h"
#include "options/program_arguments.h"
#include "output/atomic_file.h"
#include "output/movie/movie_file.h"
#include "output/png_text.h"
#include "platform/dimensions.h"
#include "platform/value_parser.h"
#include "platform/quoted_input.h"
#include "render/movie_bounds.h"
#include "render/output_names.h"

namespace apfel {

namespace {

// Parses an option's text exactly as the start-up dialogue parses a typed line; a line
// the dialogue would refuse ("Redo from start", "Overflow") is a bad argument.
void parseDialogueValues(const std::string& name, const std::string& text, std::span<const InputTarget> targets) {
  switch (parseValues(text, targets)) {
    case ParseResult::Accepted:
      return;
    case ParseResult::Overflow:
      throw CLI::ValidationError(name, "value out of range: " + quoteInput(text));
    case ParseResult::Redo:
      break;
  }
  throw CLI::ValidationError(name, "not in the dialogue's syntax: " + quoteInput(text));
}

void addPictureOptions(CLI::App& app, Recipe& recipe) {
  app.add_option_function<std::string>(
         "--depth",
         [&recipe](const std::string& text) {
           const std::array<InputTarget, 1> targets{&recipe.depth};
           parseDialogueValues("--depth", text, targets);
         },
         "Iteration limit, as answered to \"Rechentiefe\": -32768 to 32767 (required without --from)")
      ->type_name("N");
  app.add_option_function<std::string>(
         "--z0",
         [&recipe](const std::string& text) {
           const std::array<InputTarget, 2> targets{&recipe.z0.re, &recipe.z0.im};
           parseDialogueValues("--z0", text, targets);
         },
         "Start value, real and imaginary part separated by a comma, as answered to the second prompt: "
         "binary32 values (required without --from)")
      ->type_name("RE,IM");
}

// A value fault of a word the tool reads itself, as CLI11 reports it.
template <typename Parse>
auto parseOrThrow(const std::string& name, Parse parse) {
  try {
    return parse();
  } catch (const std::invalid_argument& fault) {
    throw CLI::ValidationError(name, fault.what());
  }
}

// Depth, z0, zooms and scale from the recipe chunk of a PNG the programs wrote; its zooms
// before those given so far.
void readRecipe(const std::string& path, Recipe& into) {
  std::optional<std::string> text;
  try {
    text = readPngTextChunk(path, kRecipeKey, kMaxRecipeBytes);
  } catch (const OutputError& error) {
    throw CLI::ValidationError("--from", error.what());
  }
  if (!text) throw CLI::ValidationError("--from", quoteInput(path) + " holds no recipe of a picture");
  const Recipe recipe = parseOrThrow("--from", [&] { return parseRecipeArguments(*text); });
  into.depth = recipe.depth;
  into.z0 = recipe.z0;
  into.window = recipe.window;
  into.zooms.insert(into.zooms.begin(), recipe.zooms.begin(), recipe.zooms.end());
  into.scale = recipe.scale;
}

CLI::Option* addFromOption(CLI::App& app, Recipe& recipe) {
  return app
      .add_option_function<std::string>(
          "--from", [&recipe](const std::string& path) { readRecipe(path, recipe); },
          "Depth, z0, zooms and scale from the recipe in a PNG written by apfel or apfel-render; further "
          "--zoom, --scale and output options may follow")
      ->type_name("FILE.png");
}

void addWindowOption(CLI::App& app, Recipe& recipe) {
  app.add_option_function<std::string>(
         "--window",
         [&recipe](const std::string& text) {
           recipe.window = parseOrThrow("--window", [&] { return parseWindow(text); });
         },
         "Start from this window instead of the first one: its left and right edge and its top edge, "
         "binary32 values as --z0 takes them or hexadecimal floats such as -0x1.d66664p-1, the left edge not beyond "
         "the right one; --zoom may follow")
      ->type_name("XMIN,XMAX,YMAX");
}

void addZoomOption(CLI::App& app, Recipe& recipe) {
  app.add_option_function<std::vector<std::string>>(
         "--zoom",
         [&recipe](const std::vector<std::string>& frames) {
           for (const std::string& frame : frames) {
             recipe.zooms.push_back(parseOrThrow("--zoom", [&] { return parseZoomFrame(frame); }));
           }
         },
         "After each picture, zoom to the frame with these corners (first, then second, in either order; columns "
         "0 to 639, rows 0 to 479) as the zoom phase does, and render again; repeatable, at most " +
             std::to_string(kMaxZooms) + " zooms with those of --from")
      ->allow_extra_args(false)
      ->type_name("X1,Y1,X2,Y2");
}

void addScaleOption(CLI::App& app, Recipe& recipe) {
  app.add_option_function<std::string>(
         "--scale",
         [&recipe](const std::string& text) {
           recipe.scale = parseOrThrow("--scale", [&] { return parseScale(text); });
         },
         "Render the last picture at N times the resolution, 640N x 480N pixels of the same window (1 to 16)")
      ->type_name("N");
}

// The options of the recipe. Its zooms come first, its scale is the one unless --scale
// follows: options are handed over in the order they are added here. Returns --from.
CLI::Option* addRecipeOptions(CLI::App& app, Recipe& recipe) {
  addPictureOptions(app, recipe);
  CLI::Option* from = addFromOption(app, recipe);
  from->excludes(app.get_option("--depth"))->excludes(app.get_option("--z0"));
  addWindowOption(app, recipe);
  from->excludes(app.get_option("--window"));
  addZoomOption(app, recipe);
  addScaleOption(app, recipe);
  return from;
}

// Whether the folder holds a frame of a movie already.
bool holdsFrames(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("frame-") && name.ends_with(".png")) return true;
  }
  return false;
}

// A movie file's name: of a format it is written in, and a regular file or none yet, as
// the movie is written last at its start.
std::string moviePathOf(const std::string& path) {
  if (path.empty()) throw CLI::ValidationError("--movie", "an empty file name");
  if (!movieFormatFor(path)) {
    throw CLI::ValidationError("--movie", "not a movie ending in .mp4 or .mkv: " + quoteInput(path));
  }
  if (namesStandardOutput(path)) {
    throw CLI::ValidationError("--movie", "a movie is written last at its start: not to standard output");
  }
  std::error_code absent;  // a new file is made
  const std::filesystem::file_status status = std::filesystem::status(path, absent);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw CLI::ValidationError("--movie",
                               "a movie is written last at its start: to a regular file, not to " + quoteInput(path));
  }
  return path;
}

// A frames folder's name: one that holds no frames of another movie.
std::string framesFolderOf(const std::string& folder) {
  if (folder.empty()) throw CLI::ValidationError("--frames", "an empty folder name");
  if (holdsFrames(folder)) {
    throw CLI::ValidationError("--frames", quoteInput(folder) + " holds frames of a movie already");
  }
  return folder;
}

int frameRateOf(const std::string& text) {
  const std::optional<int> fps = parseToolInteger(text);
  if (!fps || *fps < 1 || *fps > 120) {
    throw CLI::ValidationError("--fps", "not a frame rate from 1 to 120: " + quoteInput(text));
  }
  return *fps;
}

double movieSecondsOf(const std::string& text) {
  double seconds = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc{} || end != text.data() + text.size() || !(seconds > 0.0 && seconds <= kMaxMovieSeconds)) {
    throw CLI::ValidationError("--seconds", "not a length above 0 and up to 3600 seconds: " + quoteInput(text));
  }
  return seconds;
}

void addMovieOptions(CLI::App& app, RenderOptions& options) {
  app.add_option_function<std::string>(
         "--movie", [&options](const std::string& path) { options.moviePath = moviePathOf(path); },
         "Render a movie through the pictures, from the first to the last: .mp4 is H.264 (yuv420p), .mkv "
         "lossless FFV1 with the palette's exact colours; a regular file, created when missing")
      ->type_name("FILE");
  app.add_option_function<std::string>(
         "--frames", [&options](const std::string& folder) { options.framesFolder = framesFolderOf(folder); },
         "Write every frame of the movie (also without --movie) as DIR/frame-NNNNN.png with its recipe "
         "(created when missing), all together once the movie is done")
      ->type_name("DIR");
  app.add_option_function<std::string>(
         "--fps", [&options](const std::string& text) { options.timing.framesPerSecond = frameRateOf(text); },
         "Frames per second of the movie (1 to 120, default 30)")
      ->type_name("N");
  app.add_option_function<std::string>(
         "--seconds", [&options](const std::string& text) { options.timing.seconds = movieSecondsOf(text); },
         "Length of the whole movie in seconds, above 0 and up to 3600 (default: one second for every halving of "
         "the width, at least two)")
      ->type_name("S");
  app.add_flag_callback("--reverse", [&options] { options.timing.reverse = true; },
                        "Run the movie from the last picture out to the first");
}

// A file name; an empty one names no file.
void addFileOption(CLI::App& app, const char* name, std::string& path, const char* description) {
  app.add_option_function<std::string>(
         name,
         [name, &path](const std::string& text) {
           if (text.empty()) throw CLI::ValidationError(name, "an empty file name");
           path = text;
         },
         description)
      ->type_name("FILE");
}

void addOutputOptions(CLI::App& app, RenderOptions& options) {
  addFileOption(app, "--png", options.pngPath,
                "Write the picture as an 8-bit indexed PNG with its recipe (-: to standard output, the window "
                "then to standard error)");
  addFileOption(app, "--raw", options.rawPath,
                "Write the palette indices, row by row, one byte each (-: to standard output, the window then to "
                "standard error)");
}

// Depth and z0 come from the command line or from a recipe.
void requireDepthAndZ0(const CLI::App& app, const CLI::Option& from) {
  for (const char* name : {"--depth", "--z0"}) {
    if (app.count(name) == 0 && from.count() == 0) throw CLI::RequiredError(name);
  }
}

// Two outputs that write one file are a bad argument: the one put there last would
// replace the other. Standard output takes one picture.
void refuseSharedFiles(const RenderOptions& options) {
  if (!options.pngPath.empty() && !options.rawPath.empty() && namesStandardOutput(options.pngPath) &&
      namesStandardOutput(options.rawPath)) {
    throw CLI::ValidationError("--raw", "standard output takes one picture file, the PNG already goes there");
  }
  const auto refuse = [](const char* first, const std::string& firstName, const char* second,
                         const std::string& secondName, const char* which = "") {
    throw CLI::ValidationError(std::string(first) + " " + quoteInput(firstName) + " and " + second + " " +
                               quoteInput(secondName) + " name the same file" + which);
  };
  // "-" is standard output, which takes one picture at most (checked above).
  const auto named = [](const std::string& path) { return !path.empty() && path != kStandardOutput; };
  if (named(options.pngPath) && named(options.rawPath) && sameFile(options.pngPath, options.rawPath)) {
    refuse("--png", options.pngPath, "--raw", options.rawPath);
  }
  if (named(options.moviePath) && named(options.framesFolder) &&
      namesAFrameFile(options.moviePath, options.framesFolder)) {
    refuse("--movie", options.moviePath, "--frames", options.framesFolder, " (the folder or one of its frames)");
  }
}

// A movie file takes frames of the last picture's size at the movie's rate only as far as
// its format holds them (an .mp4 as far as an H.264 level does).
void checkMovieFrames(const RenderOptions& options) {
  if (options.moviePath.empty()) return;
  const int scale = options.recipe.scale;
  const std::optional<std::string> fault = movieFramesFault(*movieFormatFor(options.moviePath), kScreenWidth * scale,
                                                            kScreenHeight * scale, options.timing.framesPerSecond);
  if (fault) throw CLI::ValidationError("--movie", *fault);
}

// A movie is written instead of the last picture's files and needs a zoom to move
// through; its timing goes with it alone.
void checkMovie(const CLI::App& app, const RenderOptions& options) {
  if (!options.movie()) {
    for (const char* name : {"--fps", "--seconds", "--reverse"}) {
      if (app.count(name) != 0) throw CLI::ValidationError(name, "goes with --movie or --frames");
    }
    return;
  }
  const char* const movieOption = options.moviePath.empty() ? "--frames" : "--movie";
  if (!options.pngPath.empty() || !options.rawPath.empty()) {
    throw CLI::ValidationError(movieOption, "a movie is written instead of the last picture's files");
  }
  if (options.recipe.zooms.empty()) {
    throw CLI::ValidationError(movieOption, "a recipe without a zoom: nothing to move through");
  }
  checkMovieFrames(options);
}

// The PNG's recipe must read back.
void checkZoomCount(const Recipe& recipe) {
  if (recipe.zooms.size() > kMaxZooms) {
    throw CLI::ValidationError("--zoom", "more than the " + std::to_string(kMaxZooms) +
                                             " zooms a recipe may hold: " + std::to_string(recipe.zooms.size()));
  }
}

// The bounds of a movie, below the options.
std::string movieBoundsText() {
  return "A movie lasts at most " + std::to_string(static_cast<int>(kMaxMovieSeconds)) +
         " seconds, holds at most " + std::to_string(kMaxMovieScreens) +
         " frames at --scale 1 and a fraction 1/(N x N) of them at --scale N, and may need at most " +
         std::to_string(static_cast<int>(kMaxMovieMemory / 1e9)) +
         " GB of memory (estimated: about " + std::to_string(kH264BytesPerPixel) + " bytes a pixel of a frame for .mp4, " +
         std::to_string(kFfv1BytesPerPixel) + " for .mkv).";
}

}  // namespace

std::optional<int> parseCommandLine(int argc, const char* const* argv, RenderOptions& options,
                                    std::ostream& out, std::ostream& err) {
  CLI::App app{"Renders the viewer's picture without a display, zoomed as given, and prints its window."};
  app.name("apfel-render");
  const CLI::Option* from = addRecipeOptions(app, options.recipe);
  addOutputOptions(app, options);
  addMovieOptions(app, options);
  app.add_flag("--time", options.showTime, "Print the time taken to render all pictures on standard error");
  app.footer(movieBoundsText());
  const auto check = [&app, &options, from] {
    requireDepthAndZ0(app, *from);
    refuseSharedFiles(options);
    checkMovie(app, options);
    checkZoomCount(options.recipe);
  };
  return parseProgramArguments(app, std::span(argv, static_cast<std::size_t>(argc)), options.compute, out, err, check);
}

}  // namespace apfel
