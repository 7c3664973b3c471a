// apfel-bench-movie: how fast movies are made.
// - encodeMovie: MovieFile alone encodes frames of 1280 x 960 (and 1920 x 1440), for both
//   formats. One iteration is a whole movie of 60 frames, committed: the frames the
//   encoder holds at the end count too.
// - deepMovie: the whole movie of apfel-render, frames computed on every core and encoded
//   in order: depth 3000, a zoom into the border and one more, 1280 x 960, 30 fps, 4 s
//   (120 frames); without a movie file (the frames computed alone), and into .mp4 and .mkv.
//   "encoding" is the share of the wall time in which the thread that takes the frames in
//   order converted and encoded them (the frames wait for it only when that nears 1),
//   "finish" the seconds from the last frame handed over to the movie complete: the
//   encoder's last frames.
// "fps" is frames per second of wall time, "cores" the processor time of the whole process
// per second of wall time, "peakMB" the most memory the process has held so far (run one
// case alone with --benchmark_filter to see its own).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fractal/kernel_registry.h"
#include "options/compute_options.h"
#include "output/movie/movie_file.h"
#include "render/movie_render.h"
#include "render/recipe_pictures.h"
#include "render/zoom_path.h"

namespace apfel {
namespace {

namespace fs = std::filesystem;

constexpr int kFramesPerMovie = 60, kDistinctFrames = 8;

// Escape counts modulo 16 of a zoom into the set's boundary, in binary64: pictures with
// the edges, flat areas and fine detail of the real ones, not their exact pixels.
std::vector<std::vector<uint8_t>> zoomFrames(int width, int height) {
  std::vector<std::vector<uint8_t>> frames;
  const std::complex<double> centre(-0.743643887037151, 0.131825904205330);
  double span = 3.0;
  for (int f = 0; f < kDistinctFrames; ++f, span *= 0.8) {
    std::vector<uint8_t>& frame = frames.emplace_back(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const double step = span / width;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::complex<double> c = centre + std::complex<double>((x - width / 2) * step, (height / 2 - y) * step);
        std::complex<double> z = 0;
        int n = 0;
        while (n < 300 && std::norm(z) <= 4) z = z * z + c, ++n;
        frame[static_cast<std::size_t>(y * width + x)] = static_cast<uint8_t>(n % 16);
      }
    }
  }
  return frames;
}

double processSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1e3;
}

void encodeMovie(benchmark::State& state, const char* ending) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const std::vector<std::vector<uint8_t>> zoom = zoomFrames(width, height);
  std::string pattern = (fs::temp_directory_path() / "apfel-bench-movie-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const fs::path path = fs::path(pattern) / (std::string("zoom.") + ending);
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double cpuStart = processSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    MovieFile movie(path, width, height, 30);
    // Back and forth through the zoom, as a movie moves on from frame to frame.
    for (int t = 0; t < kFramesPerMovie; ++t) {
      const int phase = t % (2 * kDistinctFrames - 2);
      movie.writeFrame(zoom[static_cast<std::size_t>(phase < kDistinctFrames ? phase : 2 * kDistinctFrames - 2 - phase)]);
    }
    movie.commit();
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    cpu += processSeconds() - cpuStart;
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFramesPerMovie / wall);
  state.counters["cores"] = benchmark::Counter(cpu / wall);
  state.counters["MB"] = benchmark::Counter(static_cast<double>(fs::file_size(path)) / 1e6);
  state.counters["peakMB"] = benchmark::Counter(peakMegabytes());
  std::error_code ignored;
  fs::remove_all(pattern, ignored);
}

// The frames into the movie file, if there is one, timing the encoder's part.
class MovieSink final : public FrameSink {
 public:
  explicit MovieSink(MovieFile* movie) : movie_(movie) {}
  void frame(int, const View&, std::span<const uint8_t> pixels) override {
    if (movie_ == nullptr) return;
    const auto start = std::chrono::steady_clock::now();
    movie_->writeFrame(pixels);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  double seconds = 0;

 private:
  MovieFile* movie_;
};

void deepMovie(benchmark::State& state, const char* ending) {
  Recipe recipe;
  recipe.depth = 3000;
  recipe.scale = 2;
  recipe.zooms = {{233, 223, 237, 226}, {300, 220, 340, 250}};
  const std::vector<View> frames = movieFrames(pictureWindows(recipe), {30, 4.0, false});
  const ComputeOptions compute{findKernel("auto"), defaultThreadCount()};
  std::string pattern = (fs::temp_directory_path() / "apfel-bench-movie-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const fs::path path = fs::path(pattern) / (std::string("zoom.") + ending);
  double cpu = 0, wall = 0, encoding = 0, finishing = 0;
  for (auto _ : state) {
    const double cpuStart = processSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    std::optional<MovieFile> movie;
    if (*ending != 0) movie.emplace(path, kScreenWidth * recipe.scale, kScreenHeight * recipe.scale, 30);
    MovieSink sink(movie ? &*movie : nullptr);
    renderMovie(recipe, frames, compute, sink);
    const auto lastFrame = std::chrono::steady_clock::now();
    if (movie) movie->commit();
    const auto end = std::chrono::steady_clock::now();
    wall += std::chrono::duration<double>(end - wallStart).count();
    cpu += processSeconds() - cpuStart;
    encoding += sink.seconds;
    finishing += std::chrono::duration<double>(end - lastFrame).count();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations() * frames.size()) / wall);
  state.counters["cores"] = benchmark::Counter(cpu / wall);
  state.counters["encoding"] = benchmark::Counter(encoding / wall);
  state.counters["finish"] = benchmark::Counter(finishing / static_cast<double>(state.iterations()));
  state.counters["peakMB"] = benchmark::Counter(peakMegabytes());
  std::error_code ignored;
  fs::remove_all(pattern, ignored);
}

BENCHMARK_CAPTURE(encodeMovie, h264_mp4, "mp4")
    ->Args({1280, 960})->Args({1920, 1440})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(encodeMovie, ffv1_mkv, "mkv")
    ->Args({1280, 960})->Args({1920, 1440})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(deepMovie, frames_only, "")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(deepMovie, h264_mp4, "mp4")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(deepMovie, ffv1_mkv, "mkv")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace apfel

BENCHMARK_MAIN();
