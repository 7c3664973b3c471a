#include "tools/render/render_options.h"

#include <CLI/CLI.hpp>
#include <array>
#include <ostream>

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
  throw CLI::ValidationError(name, "not in the dialogue's syntax: " + text);
}

void addPictureOptions(CLI::App& app, RenderOptions& options) {
  app.add_option_function<std::string>(
         "--depth",
         [&options](const std::string& text) {
           const std::array<InputTarget, 1> targets{&options.depth};
           parseDialogueValues("--depth", text, targets);
         },
         "Iteration limit, as answered to \"Rechentiefe\"")
      ->required()
      ->type_name("N");
  app.add_option_function<std::string>(
         "--z0",
         [&options](const std::string& text) {
           const std::array<InputTarget, 2> targets{&options.z0.re, &options.z0.im};
           parseDialogueValues("--z0", text, targets);
         },
         "Start value, real and imaginary part separated by a comma, as answered to the second prompt")
      ->required()
      ->type_name("RE,IM");
}

void addOutputOptions(CLI::App& app, RenderOptions& options) {
  app.add_option("--png", options.pngPath, "Write the picture as an 8-bit indexed PNG")->type_name("FILE");
  app.add_option("--raw", options.rawPath, "Write the 640 x 480 palette indices, row by row, one byte each")
      ->type_name("FILE");
}

}  // namespace

std::optional<int> parseCommandLine(int argc, const char* const* argv, RenderOptions& options,
                                    std::ostream& out, std::ostream& err) {
  CLI::App app{"Renders the first picture of the viewer without a display and prints its window."};
  app.name("apfel-render");
  addPictureOptions(app, options);
  addOutputOptions(app, options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    err << app.get_name() << ": " << error.what() << "\n\n" << app.help();
    return kExitUsage;
  }
  return std::nullopt;
}

}  // namespace apfel
