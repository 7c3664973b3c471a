/*
 * Sets up the viewer's parser with its own option, --save, and leaves the shared options, the
 * parse, the messages and the exit status to parseProgramArguments.
 */
#include "app/command_line.h"

#include "options/program_arguments.h"
#include "output/atomic_file.h"

namespace apfel {

std::optional<int> parseViewerCommandLine(int argc, const char* const* argv, ViewerOptions& options,
                                          std::ostream& out, std::ostream& err) {
  CLI::App app{"Shows the escape-time picture of z <- z^2 + c for the iteration limit and the start value z0 "
               "asked at start; zoom with the pointer, end with Esc."};
  app.name("apfel");
  app.add_option_function<std::string>(
         "--save",
         [&options](const std::string& folder) {
           if (folder.empty()) throw CLI::ValidationError("--save", "an empty folder name");
           try {
             prepareFolder(folder);
           } catch (const OutputError& error) {
             // parseProgramArguments catches only CLI11's parse errors, so an OutputError must
             // become one here to end as a usage message.
             throw CLI::ValidationError("--save", error.what());
           }
           // Set only once prepareFolder has returned, so a folder it refused never gets into the
           // options.
           options.saveFolder = folder;
         },
         "Save every completed picture as DIR/apfel-NNNN.png with the apfel-render arguments that render it "
         "again; existing files are kept, the folder is created when missing")
      ->type_name("DIR");
  return parseProgramArguments(app, std::span(argv, static_cast<std::size_t>(argc)), options, out, err);
}

}  // namespace apfel
