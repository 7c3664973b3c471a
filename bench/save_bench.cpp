// apfel-bench-save: what --save costs the viewer. The program thread only hands the
// picture over (a copy of the screen and the recipe) between the end of a picture and the
// first crosshair of its zoom phase; the PNG is encoded and written on the saver's thread.
// "crosshair" is that stretch without saving, "crosshair_save" with it, and "encode" the
// work the saver's thread does for one picture.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/picture_saver.h"
#include "app/program.h"
#include "fractal/renderer.h"
#include "output/picture_file.h"
#include "output/recipe.h"
#include "platform/scripted/scripted_services.h"
#include "zoom/overlay.h"

namespace apfel {
namespace {

namespace fs = std::filesystem;

// A session's state after its first picture, on a scripted screen.
struct Session {
  std::unique_ptr<ScriptedServices> services = std::make_unique<ScriptedServices>();
  ProgramState state;
  fs::path folder;

  Session() {
    std::string pattern = (fs::temp_directory_path() / "apfel-bench-save-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) folder = pattern;
    state.depth = 200;
    fillOverlayBlock(state.overlayBlock);
    state.view = firstView(Complex{});
    services->setGraphicsMode();
    renderPicture(*services, state.view, state.z0, state.depth);
  }
  ~Session() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  // The zoom phase's first figure, drawn and erased again so that the screen stays the
  // picture.
  void crosshair() {
    drawCrosshair(*services, state.overlayBlock, 320, 240);
    drawCrosshair(*services, state.overlayBlock, 320, 240);
  }
};

void crosshair(benchmark::State& bench) {
  Session session;
  for (auto _ : bench) session.crosshair();
}

void crosshairSave(benchmark::State& bench) {
  Session session;
  PictureSaver saver(session.folder, session.services->screen);
  for (auto _ : bench) {
    saver.pictureComplete(session.state);
    session.crosshair();
    bench.PauseTiming();
    saver.wait();  // one picture at a time, as pictures come in the viewer
    for (const fs::directory_entry& entry : fs::directory_iterator(session.folder)) fs::remove(entry.path());
    bench.ResumeTiming();
  }
}

void encode(benchmark::State& bench) {
  Session session;
  const std::vector<TextChunk> text = recipeChunks(Recipe{session.state.depth, {}, {}, 1, {}}, session.state.view);
  for (auto _ : bench) {
    const fs::path path = session.folder / "apfel-0001.png";
    benchmark::DoNotOptimize(writeNewPng(path, session.services->screen.pixels(), 640, text));
    bench.PauseTiming();
    fs::remove(path);
    bench.ResumeTiming();
  }
}

BENCHMARK(crosshair)->Name("crosshair")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(crosshairSave)->Name("crosshair_save")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(encode)->Name("encode")->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace apfel

BENCHMARK_MAIN();
