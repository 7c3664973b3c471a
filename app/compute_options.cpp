/*
 * Adds the shared options to the caller's parser, runs it and turns the result into an exit status
 * or nullopt. The option callbacks write straight into the caller's ComputeOptions or throw a
 * validation error, which parseProgramArguments catches and reports.
 */
#include "app/compute_options.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <thread>

#include "apfel_version.h"

namespace apfel {

namespace {

void addComputeOptions(CLI::App& app, ComputeOptions& options, bool& listKernels) {
  app.add_option_function<int>(
         "--threads",
         [&options](int threads) {
           if (threads < 1) throw CLI::ValidationError("--threads", "at least one thread: " + std::to_string(threads));
           options.threads = threads;
         },
         "Threads computing the rows (default: one per core)")
      ->type_name("N");
  app.add_option_function<std::string>(
         "--kernel",
         [&options, &listKernels](const std::string& name) {
           if (name == "list") {
             // Only noted here and printed after the parse, so a bad argument elsewhere on the
             // line still ends as a usage error.
             listKernels = true;
             return;
           }
           options.kernel = findKernel(name);
           if (options.kernel != nullptr) return;
           // A null from findKernel does not say why; a name found among the compiled kernels is
           // one this processor cannot run, and any other is unknown.
           for (const KernelInfo& kernel : compiledKernels()) {
             if (name == kernel.name) {
               throw CLI::ValidationError("--kernel", "this processor cannot run " + name + ": it lacks " +
                                                          kernel.lacking);
             }
           }
           throw CLI::ValidationError("--kernel", "no such kernel: " + name + " (--kernel list shows them)");
         },
         "Row kernel: reference (the straightforward scalar code), auto (the default, the fastest), or a name "
         "that --kernel list prints")
      ->type_name("NAME");
  // The name is read here, so the caller must have set it on app before.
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

// hardware_concurrency may return 0 when the count is unknown; that becomes 1.
int defaultThreadCount() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

std::optional<int> parseProgramArguments(CLI::App& app, int argc, const char* const* argv, ComputeOptions& options,
                                         std::ostream& out, std::ostream& err, const std::function<void()>& check) {
  bool listKernels = false;
  addComputeOptions(app, options, listKernels);
  // The defaults go in before the parse, as the callbacks overwrite them; set afterwards they
  // would undo the user's choice.
  options.kernel = findKernel("auto");
  options.threads = defaultThreadCount();
  try {
    app.parse(argc, argv);
    if (listKernels) {
      printKernelNames(out);
      return kExitOk;
    }
    // Inside the try, so that a ParseError thrown by check is reported like any bad argument.
    if (check) check();
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return kExitOk;
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << '\n';
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    // The two handlers above must come first: CLI11 derives both from ParseError, so help and
    // version would otherwise end as usage errors.
    err << app.get_name() << ": " << error.what() << "\n\n" << app.help();
    return kExitUsage;
  }
  return std::nullopt;
}

}  // namespace apfel
