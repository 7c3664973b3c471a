// apfel-bench: the row kernels side by side on a fixed table of views, single-threaded.
// The vector kernels compute whole pictures, row by row, (suffix "-rows32") kBatchRows rows
// at a time as the picture threads hand them out to one thread, and (suffix "-rows480")
// all rows in one request, where only the picture's last pixels leave lanes idle; the reference and the
// plain scalar kernels, which would take long, compute every n-th row. "iterations/s"
// counts the escape counts computed per second, the work the reference does step by step
// at a steady rate, so the ratio of two kernels' rates is the ratio of their times for the
// same picture. The table at the end gives each kernel's time per row, its iterations per
// second, its speed over the reference and its share of the rate of the non-exact binary32
// kernel of the same instruction set, the ceiling of that target's lanes; a last table gives,
// per view and instruction set, the exact kernels over that ceiling; and a table of the same
// figures from kernels that take turns row by row, which hold still on a busy machine:
// each target's -nocycle kernel over its ceiling ("VIEW/SET-nocycle-turns-ceiling") and its
// kernel with the cycle check over -nocycle ("VIEW/SET-turns-nocycle").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <span>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/binary32_block.h"
#include "fractal/complex.h"
#include "fractal/kernel.h"
#include "fractal/kernel_registry.h"
#include "fractal/lane_targets.h"
#include "fractal/picture_threads.h"
#include "fractal/view.h"

namespace apfel {
namespace {

struct BenchView {
  const char* name;
  View view;  // step derived at start
  Complex z0;
  int16_t depth;
  int slowStride;  // the slow kernels compute rows 0, stride, 2 stride, ...
};

constexpr View kFirstView{-0x1.666666p+1f, 0x1.666666p+1f, 0x1.0cccccp+1f, 0};

View firstWindow(const Complex& z0) {
  Complex t;
  complexMul(z0, z0, t);
  return firstView(t);
}

// centre (x, y), width w, 4 : 3
View around(float x, float y, float w) { return {x - w / 2, x + w / 2, y + w * 0.375f, 0}; }

std::vector<BenchView> views() {
  return {
      {"first_1000", kFirstView, {}, 1000, 4},
      {"first_32767", kFirstView, {}, 32767, 16},
      // The valley between the main cardioid and the period-2 bulb: border everywhere.
      {"boundary_2000", around(-0.745f, 0.13f, 0.03f), {}, 2000, 8},
      {"deep_5000", around(-0.743643887f, 0.131825904f, 1e-5f), {}, 5000, 8},
      {"z0_1000", firstWindow({0.5f, -0.4f}), {0.5f, -0.4f}, 1000, 4},
  };
}

struct Contender {
  std::string name;
  Kernel kernel;
  int rowsPerCall;          // 1, batchRows of one thread or kScreenHeight
  bool slow;                // computes a subset of rows only
  std::string ceiling;      // the binary32 kernel of the same target, if any
};

std::string ceilingName(const std::string& target) { return "binary32-" + target + "-NOT-EXACT"; }

std::vector<Contender> contenders() {
  std::vector<Contender> list;
  for (const KernelInfo& kernel : availableKernels()) {
    const std::string name = kernel.name;
    const bool slow = name == "reference" || name.starts_with("scalar");
    const std::string ceiling = name == "reference" ? "" : ceilingName(name.substr(0, name.find('-')));
    list.push_back({name, kernel.kernel, 1, slow, ceiling});
    if (!slow) {
      const int batch = batchRows(kScreenWidth, 1, kScreenHeight);
      list.push_back({name + "-rows" + std::to_string(batch), kernel.kernel, batch, false, ceiling});
      list.push_back({name + "-rows480", kernel.kernel, kScreenHeight, false, ceiling});
    }
  }
  // The ceilings, slowest first, as the exact kernels.
  const auto targets = bench::binary32Targets();
  for (auto target = targets.rbegin(); target != targets.rend(); ++target) {
    if ((supportedTargets() & target->target) == 0) continue;
    list.push_back({ceilingName(targetName(target->target)), target->kernel, 1, false, ""});
  }
  return list;
}

void runView(benchmark::State& state, const BenchView& bench, const Contender& kernel) {
  Picture picture;
  preparePicture(picture, bench.view, bench.z0, bench.depth);
  // A slow kernel computes every slowStride-th row only: the picture of those rows.
  const int stride = kernel.slow ? bench.slowStride : 1;
  std::vector<float> rowsIm;
  for (int row = 0; row < kScreenHeight; row += stride) rowsIm.push_back(picture.rowsIm[static_cast<std::size_t>(row)]);
  picture.rowsIm = rowsIm;
  picture.rows = picture.failingRow = static_cast<int32_t>(rowsIm.size());
  std::vector<int16_t> counts(rowsIm.size() * kScreenWidth);
  for (auto _ : state) {
    for (int row = 0; row < picture.rows;) {
      const int batch = std::min(kernel.rowsPerCall, picture.rows - row);
      row += kernel.kernel({picture, row, batch}, std::span(counts).subspan(static_cast<std::size_t>(row) * kScreenWidth));
    }
    benchmark::DoNotOptimize(counts.data());
  }
  int64_t iterations = 0;
  for (const int16_t count : counts) iterations += count;
  state.counters["rows"] = static_cast<double>(rowsIm.size());
  state.counters["iterations/s"] =
      benchmark::Counter(static_cast<double>(iterations), benchmark::Counter::kIsIterationInvariantRate);
}

// Two kernels on the whole picture, one row a call, taking turns row by row (which of the
// two goes first alternates), each call timed on its own: the ratio of their rates barely
// moves when the machine's speed does, as the ratio of two benchmarks run one after the
// other can. "x second" is the first kernel's rate (iterations a second, as its own counts
// have them) over the second's.
void runTurns(benchmark::State& state, const BenchView& bench, Kernel first, Kernel second) {
  using Clock = std::chrono::steady_clock;
  Picture picture;
  preparePicture(picture, bench.view, bench.z0, bench.depth);
  std::array<std::vector<int16_t>, 2> counts{std::vector<int16_t>(kScreenWidth), std::vector<int16_t>(kScreenWidth)};
  std::array<Clock::duration, 2> time{};
  std::array<int64_t, 2> iterations{};
  const Kernel kernels[2] = {first, second};
  int firstTurn = 0;
  for (auto _ : state) {
    for (int row = 0; row < picture.rows; ++row) {
      for (int turn = 0; turn < 2; ++turn) {
        const int k = turn ^ firstTurn;
        const auto start = Clock::now();
        kernels[k]({picture, row, 1}, counts[k]);
        time[k] += Clock::now() - start;
        benchmark::DoNotOptimize(counts[k].data());
        for (const int16_t count : counts[k]) iterations[k] += count;
      }
      firstTurn ^= 1;
    }
  }
  const auto rate = [&](int k) {
    return static_cast<double>(iterations[k]) / std::chrono::duration<double>(time[k]).count();
  };
  state.counters["x second"] = rate(0) / rate(1);
}

// Collects the runs for the table, and prints as usual.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  struct Result {
    double secondsPerRow;
    double iterationsPerSecond;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      // "view/kernel/min_time:.../real_time"
      const std::string name = run.benchmark_name();
      const auto first = name.find('/');
      const auto second = name.find('/', first + 1);
      if (run.counters.contains("x second")) {
        turns_[name.substr(0, first)][name.substr(first + 1, second - first - 1)] = run.counters.at("x second");
      }
      // A run that was skipped has none of the counters.
      if (!run.counters.contains("rows")) continue;
      const double rows = run.counters.at("rows");
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      results_[name.substr(0, first)][name.substr(first + 1, second - first - 1)] = {seconds / rows,
                                                                                     run.counters.at("iterations/s")};
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void printTable(const std::vector<BenchView>& benchViews, const std::vector<Contender>& kernels) const {
    std::printf("\n%-14s %-28s %12s %12s %11s %12s\n", "view", "kernel", "us/row", "M iter/s", "x reference",
                "% ceiling");
    for (const BenchView& bench : benchViews) {
      const auto view = results_.find(bench.name);
      if (view == results_.end()) continue;
      const auto reference = view->second.find("reference");
      for (const Contender& kernel : kernels) {
        const auto result = view->second.find(kernel.name);
        if (result == view->second.end()) continue;
        const Result& r = result->second;
        const auto ceiling = view->second.find(kernel.ceiling);
        std::printf("%-14s %-28s %12.1f %12.1f", bench.name, kernel.name.c_str(), r.secondsPerRow * 1e6,
                    r.iterationsPerSecond / 1e6);
        if (reference != view->second.end()) {
          std::printf(" %11.1f", r.iterationsPerSecond / reference->second.iterationsPerSecond);
        } else {
          std::printf(" %11s", "-");
        }
        if (ceiling != view->second.end()) {
          std::printf(" %11.0f%%", 100.0 * r.iterationsPerSecond / ceiling->second.iterationsPerSecond);
        }
        std::printf("\n");
      }
    }
    std::printf("binary32-*-NOT-EXACT ignores the picture's rounding rules (its counts differ); it marks the\n"
                "throughput ceiling of its instruction set only. %% ceiling: of the same instruction set's.\n");
    printYardstick(benchViews, kernels);
  }

  // Per view and instruction set: the exact kernel without cycle detection, one row a call as
  // the ceiling runs (the steps it really executes), and the best exact kernel of the set
  // (with cycle detection its rate counts the steps an orbit found cycling was spared), each
  // over the ceiling.
  void printYardstick(const std::vector<BenchView>& benchViews, const std::vector<Contender>& kernels) const {
    std::printf("\n%-14s %-8s %18s %14s  %s\n", "view", "set", "-nocycle/ceiling", "best/ceiling", "best exact kernel");
    for (const BenchView& bench : benchViews) {
      const auto view = results_.find(bench.name);
      if (view == results_.end()) continue;
      for (const Contender& ceiling : kernels) {
        if (!ceiling.ceiling.empty() || !ceiling.name.starts_with("binary32-")) continue;
        const auto ceilingResult = view->second.find(ceiling.name);
        if (ceilingResult == view->second.end()) continue;
        const double rate = ceilingResult->second.iterationsPerSecond;
        const std::string set = ceiling.name.substr(9, ceiling.name.size() - 9 - 10);  // binary32-SET-NOT-EXACT
        const Result* best = nullptr;
        std::string bestName;
        for (const Contender& kernel : kernels) {
          const auto result = view->second.find(kernel.name);
          if (kernel.ceiling != ceiling.name || result == view->second.end()) continue;
          if (best == nullptr || result->second.iterationsPerSecond > best->iterationsPerSecond) {
            best = &result->second;
            bestName = kernel.name;
          }
        }
        if (best == nullptr) continue;
        const auto nocycle = view->second.find(set + "-nocycle");
        std::printf("%-14s %-8s", bench.name, set.c_str());
        if (nocycle != view->second.end()) {
          std::printf(" %18.2f", nocycle->second.iterationsPerSecond / rate);
        } else {
          std::printf(" %18s", "-");
        }
        std::printf(" %14.2f  %s\n", best->iterationsPerSecond / rate, bestName.c_str());
      }
    }
  }

  // The same figures from the kernels taking turns row by row, per view and instruction set
  // (of `sets`, those run): the -nocycle kernel over the ceiling, and the kernel with the
  // cycle check over -nocycle.
  void printTurns(const std::vector<BenchView>& benchViews, const std::vector<std::string>& sets) const {
    bool heading = false;
    for (const BenchView& bench : benchViews) {
      const auto view = turns_.find(bench.name);
      if (view == turns_.end()) continue;
      for (const std::string& set : sets) {
        const auto ceiling = view->second.find(set + "-nocycle-turns-ceiling");
        const auto nocycle = view->second.find(set + "-turns-nocycle");
        if (ceiling == view->second.end() && nocycle == view->second.end()) continue;
        if (!heading) {
          std::printf("\ntaking turns row by row\n%-14s %-8s %18s %16s\n", "view", "set", "-nocycle/ceiling",
                      "cycles/-nocycle");
          heading = true;
        }
        const auto cell = [&view](int width, auto ratio) {
          if (ratio != view->second.end()) {
            std::printf(" %*.3f", width, ratio->second);
          } else {
            std::printf(" %*s", width, "-");
          }
        };
        std::printf("%-14s %-8s", bench.name, set.c_str());
        cell(18, ceiling);
        cell(16, nocycle);
        std::printf("\n");
      }
    }
  }

 private:
  std::map<std::string, std::map<std::string, Result>> results_;
  std::map<std::string, std::map<std::string, double>> turns_;  // view, pair: x second
};

}  // namespace
}  // namespace apfel

int main(int argc, char** argv) {
  using namespace apfel;
  const std::vector<BenchView> benchViews = views();
  const std::vector<Contender> kernels = contenders();
  const auto add = [](const BenchView& bench, const std::string& name, auto run) {
    benchmark::RegisterBenchmark((std::string(bench.name) + "/" + name).c_str(), run)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.3)
        ->UseRealTime();
  };
  // The vector targets whose kernels take turns (the scalar ones would take long on whole
  // pictures): each kernel with the cycle check against its -nocycle twin, and the twin
  // against the ceiling.
  std::vector<std::string> turnSets;
  for (const KernelInfo& cycles : availableKernels()) {
    if (cycles.detectsCycles && findKernel(std::string(cycles.name) + "-nocycle") != nullptr &&
        !std::string(cycles.name).starts_with("scalar")) {
      turnSets.push_back(cycles.name);
    }
  }
  for (const BenchView& bench : benchViews) {
    for (const Contender& kernel : kernels) {
      add(bench, kernel.name, [&bench, &kernel](benchmark::State& state) { runView(state, bench, kernel); });
    }
    for (const std::string& set : turnSets) {
      const Kernel cycles = findKernel(set)->kernel;
      const Kernel nocycle = findKernel(set + "-nocycle")->kernel;
      add(bench, set + "-turns-nocycle",
          [&bench, cycles, nocycle](benchmark::State& state) { runTurns(state, bench, cycles, nocycle); });
      for (const Contender& ceiling : kernels) {
        if (ceiling.name != ceilingName(set)) continue;
        add(bench, set + "-nocycle-turns-ceiling", [&bench, nocycle, &ceiling](benchmark::State& state) {
          runTurns(state, bench, nocycle, ceiling.kernel);
        });
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printTable(benchViews, kernels);
  reporter.printTurns(benchViews, turnSets);
  benchmark::Shutdown();
  return 0;
}
