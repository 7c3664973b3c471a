/*
 * Registers the shared options on a CLI11 app, parses the command line and turns the outcome into
 * an exit status, or into nullopt when the program is to go on. The option callbacks write into
 * the caller's ComputeOptions while app.parse runs; a bad value leaves them as a
 * CLI::ValidationError, which ends in the same handler as the library's own errors. A request to
 * list the kernels is only noted during the parse and carried out after it.
 */
#include "options/program_arguments.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <thread>

#include "apfel_version.h"
#include "options/option_values.h"
#include "platform/quoted_input.h"

namespace apfel {

namespace {

void addComputeOptions(CLI::App& app, ComputeOptions& options, bool& listKernels) {
  app.add_option_function<std::string>(
         "--threads",
         [&options](const std::string& text) {
           const std::optional<int> threads = parseToolInteger(text);
           if (!threads) throw CLI::ValidationError("--threads", "not a whole number: " + quoteInput(text));
           if (*threads < 1) throw CLI::ValidationError("--threads", "at least one thread: " + std::to_string(*threads));
           options.threads = *threads;
         },
         "Threads computing the rows, at least 1 (default: one per core)")
      ->type_name("N");
  app.add_option_function<std::string>(
         "--kernel",
         [&options, &listKernels](const std::string& name) {
           if (name == "list") {
             listKernels = true;
             return;
           }
           options.kernel = findKernel(name);
           if (options.kernel != nullptr) return;
           // A name found among the compiled kernels is known but cannot run here, so the message
           // says what the processor lacks; any other name is unknown.
           for (const KernelInfo& kernel : compiledKernels()) {
             if (name == kernel.name) {
               throw CLI::ValidationError("--kernel", "this processor cannot run " + quoteInput(name) + ": it lacks " +
                                                          kernel.lacking);
             }
           }
           throw CLI::ValidationError("--kernel", "no such kernel: " + quoteInput(name) + " (--kernel list shows them)");
         },
         "Row kernel: reference (the straightforward scalar code), auto (the default, the fastest), or a name "
         "that --kernel list prints")
      ->type_name("NAME");
  app.set_version_flag("--version", app.get_name() + " " + kVersion, "Print the version and end");
}

// One kernel a line; the one "auto" stands for is marked, and so is each one the processor
// cannot run.
void printKernelNames(std::ostream& out) {
  const KernelInfo* best = findKernel("auto");
  for (const KernelInfo& kernel : compiledKernels()) {
    out << kernel.name;
    if (best != nullptr && best->kernel == kernel.kernel) out << "  (auto)";
    if (kernel.lacking != nullptr) out << "  (not on this processor: it lacks " << kernel.lacking << ")";
    out << '\n';
  }
}

}  // namespace

std::optional<int> parseProgramArguments(CLI::App& app, std::span<const char* const> arguments,
                                         ComputeOptions& options, std::ostream& out, std::ostream& err,
                                         const std::function<void()>& check) {
  bool listKernels = false;
  // The callbacks keep references to options and to the local listKernels, so app must not be
  // parsed again after this function returns.
  addComputeOptions(app, options, listKernels);
  // Defaults go in before the parse, so that a given option overwrites its own and one left out
  // keeps it.
  options.kernel = findKernel("auto");
  options.threads = defaultThreadCount();
  try {
    app.parse(static_cast<int>(arguments.size()), arguments.data());
    // Reached only if the whole line parsed: "--kernel list --threads 0" is a usage error and
    // lists nothing. The caller's check is skipped for a listing.
    if (listKernels) {
      printKernelNames(out);
      return kExitOk;
    }
    // Inside the try block, so that a ParseError from the check is reported like one from the
    // parse.
    if (check) check();
  } catch (const CLI::CallForHelp&) {
    // Help and version requests are ParseErrors as well, so their handlers must stand before the
    // general one, which would return kExitUsage for them.
    out << app.help();
    return kExitOk;
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << '\n';
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    // CLI11's own messages may hold an argument anywhere: the whole line is escaped, and
    // cut well after what a message of the programs' own holds.
    err << quoteInput(app.get_name() + ": " + error.what(), kMessageCharacters) << '\n'
        << app.get_name() << " --help lists the options.\n";
    return kExitUsage;
  }
  return std::nullopt;
}

}  // namespace apfel
