// The entry in a web page: the program on the page's terminal and canvas. The page passes
// the number of threads to compute on (`--threads N`, one per core where the page may
// start threads) and may name a kernel (`--kernel NAME`, as the viewer takes it); then it
// hands in the recipe of its address, the picture the program starts with in place of the
// dialogue.
#include <charconv>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/page_recipes.h"
#include "app/program.h"
#include "app/recipe_trail.h"
#include "output/recipe.h"
#include "render/recipe_pictures.h"
#include "app/web_warm_up.h"
#include "fractal/kernel_registry.h"
#include "platform/web/page_link.h"
#include "platform/web/web_services.h"

namespace {

struct WebOptions {
  int threads = 1;
  const apfel::KernelInfo* kernel = nullptr;
};

// The page's own arguments: a fault there is the page's, told on its console.
bool parseOptions(int argc, char** argv, WebOptions& options) {
  options.kernel = apfel::findKernel("auto");
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const std::string_view value = argv[i + 1];
    if (name == "--threads") {
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), options.threads);
      if (error != std::errc{} || end != value.data() + value.size() || options.threads < 1) return false;
    } else if (name == "--kernel") {
      options.kernel = apfel::findKernel(value);
      if (options.kernel == nullptr) return false;
    } else {
      return false;
    }
  }
  return argc % 2 == 1;
}

// The recipe the page's address holds, nullopt for none; one that does not read is told
// on the terminal, and the dialogue asks as without one.
std::optional<apfel::Recipe> addressRecipe(apfel::WebServices& services) {
  const std::string text = apfel::pageRecipes().awaitStart(apfel::pageLink());
  if (text.empty()) return std::nullopt;
  try {
    return apfel::parseRecipeArguments(text);
  } catch (const std::invalid_argument& fault) {
    services.showPageLine(std::string("apfel: the recipe in the address: ") + fault.what());
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  WebOptions options;
  if (!parseOptions(argc, argv, options)) {
    std::fprintf(stderr, "apfel: the page passed bad arguments\n");
    apfel::pageLink().end();
    return 2;
  }
  // The program-wide state: one instance, zero at start.
  static apfel::ProgramState state;
  int status = 0;
  try {
    apfel::PictureThreads threads(options.threads);
    apfel::WarmUp warmUp(threads, options.kernel->kernel);
    // On the heap: the screen model it holds is larger than a thread's stack in a page.
    const auto services = std::make_unique<apfel::WebServices>(apfel::pageLink());
    const std::optional<apfel::Recipe> recipe = addressRecipe(*services);
    // The picture the recipe ends with, reached as the viewer reaches it.
    const apfel::ProgramStart start{recipe ? recipe->depth : int16_t{0}, recipe ? recipe->z0 : apfel::Complex{},
                                    [&recipe] { return apfel::pictureWindows(*recipe).back(); }};
    apfel::PagePictureObserver observer(services->screen, recipe ? apfel::RecipeTrail(*recipe) : apfel::RecipeTrail());
    apfel::AfterWarmUp afterWarmUp(*services, warmUp);
    status = apfel::runApfel(afterWarmUp, state, threads, options.kernel->kernel, &observer, recipe ? &start : nullptr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "apfel: %s\n", error.what());
    status = 1;
  }
  apfel::pageLink().end();
  return status;
}
