/*
 * Builds the command line of apfel-render and fills a RenderOptions from it. The add functions
 * only register options; their callbacks hold references to the caller's RenderOptions and store
 * the values once the arguments are parsed. Text that does not fit is refused by throwing a CLI11
 * error that names the option. A status returned to main ends the program with that exit code; an
 * empty result lets it render.
 */
#include "tools/render/render_options.h"

#include <CLI/CLI.hpp>
#include <array>
#include <charconv>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/line_input.h"

namespace apfel {

namespace {

// Parses an option's text exactly as the start-up dialogue parses a typed line; a line
// the dialogue would refuse ("Redo from start", "Overflow") is a bad argument.
void parseDialogueValues(const std::string& name, const std::string& text, std::span<const InputTarget> targets) {
  switch (parseValues(text, targets)) {
    case ParseResult::Accepted:
      return;
    case ParseResult::Overflow:
      throw CLI::ValidationError(name, "value out of range: " + text);
    case ParseResult::Redo:
      break;
  }
  // Reached only for Redo; the other two results have left the function inside the switch.
  throw CLI::ValidationError(name, "not in the dialogue's syntax: " + text);
}

void addPictureOptions(CLI::App& app, RenderOptions& options) {
  app.add_option_function<std::string>(
         "--depth",
         [&options](const std::string& text) {
           const std::array<InputTarget, 1> targets{&options.depth};
           parseDialogueValues("--depth", text, targets);
         },
         "Iteration limit, as answered to \"Rechentiefe\" (required)")
      ->type_name("N");
  app.add_option_function<std::string>(
         "--z0",
         [&options](const std::string& text) {
           // Two targets make the parser expect two values, stored in this order: real part, then
           // imaginary part.
           const std::array<InputTarget, 2> targets{&options.z0.re, &options.z0.im};
           parseDialogueValues("--z0", text, targets);
         },
         "Start value, real and imaginary part separated by a comma, as answered to the second prompt "
         "(required)")
      ->type_name("RE,IM");
}

// "X1,Y1,X2,Y2": four decimal integers, columns 0..639 and rows 0..479, the positions the
// pointer can report.
ZoomFrame parseZoomFrame(const std::string& text) {
  std::array<int, 4> values{};
  std::string_view rest = text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), values[i]);
    const bool last = i + 1 == values.size();
    const std::size_t used = static_cast<std::size_t>(end - rest.data());
    // Each of the first three numbers must be followed by a comma and the last must use up the
    // text. For "10,20,300,200" the first pass uses 2 characters and drops 3, leaving
    // "20,300,200"; "1,2,3" fails at the 3, where no comma follows. The length is compared before
    // rest[used] is read, which keeps the index inside the text. Blanks and a leading plus are
    // refused by from_chars.
    if (error != std::errc{} || used == 0 || (last ? used != rest.size() : used == rest.size() || rest[used] != ',')) {
      throw CLI::ValidationError("--zoom", "not X1,Y1,X2,Y2: " + text);
    }
    rest.remove_prefix(last ? used : used + 1);
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int limit = i % 2 == 0 ? 639 : 479;
    // A minus sign gets past from_chars, so negative values are caught here. What passes fits
    // int16_t, which the casts below rely on.
    if (values[i] < 0 || values[i] > limit) throw CLI::ValidationError("--zoom", "corner off the screen: " + text);
  }
  return {static_cast<int16_t>(values[0]), static_cast<int16_t>(values[1]), static_cast<int16_t>(values[2]),
          static_cast<int16_t>(values[3])};
}

void addZoomOption(CLI::App& app, RenderOptions& options) {
  // With extra arguments off, each --zoom takes one frame, so two zooms need the option twice. The
  // frames are appended in the order given, which is the order renderPictures applies them.
  app.add_option_function<std::vector<std::string>>(
         "--zoom",
         [&options](const std::vector<std::string>& frames) {
           for (const std::string& frame : frames) options.zooms.push_back(parseZoomFrame(frame));
         },
         "After each picture, zoom to the frame with these corners (first, then second, in either order) "
         "as the zoom phase does, and render again; repeatable")
      ->allow_extra_args(false)
      ->type_name("X1,Y1,X2,Y2");
}

void addOutputOptions(CLI::App& app, RenderOptions& options) {
  // A path left empty means that output is not written; both may be given together.
  app.add_option("--png", options.pngPath, "Write the picture as an 8-bit indexed PNG")->type_name("FILE");
  app.add_option("--raw", options.rawPath, "Write the 640 x 480 palette indices, row by row, one byte each")
      ->type_name("FILE");
}

}  // namespace

std::optional<int> parseCommandLine(int argc, const char* const* argv, RenderOptions& options,
                                    std::ostream& out, std::ostream& err) {
  CLI::App app{"Renders the viewer's picture without a display, zoomed as given, and prints its window."};
  app.name("apfel-render");
  addPictureOptions(app, options);
  addZoomOption(app, options);
  addOutputOptions(app, options);
  app.add_flag("--time", options.showTime, "Print the time taken to render all pictures on standard error");
  return parseProgramArguments(app, argc, argv, options, out, err, [&app] {
    // Tests for the option's presence, not its value, so a depth of 0 counts as given. When both
    // are absent, --depth is the one reported.
    for (const char* name : {"--depth", "--z0"}) {
      if (app.count(name) == 0) throw CLI::RequiredError(name);
    }
  });
}

}  // namespace apfel
