// Whole runs with the pictures computed on threads: the screen after each picture, the
// transcript and the end are those of the run on the program thread alone, through zooms,
// keys typed during a render, a window closed during a render and an overflow at the
// first pixel; every service call comes from the program thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "fractal/kernel_registry.h"
#include "fractal/picture_threads.h"
#include "platform/forwarding_services.h"
#include "platform/scripted/scripted_services.h"

namespace apfel {
namespace {

// The scripted backend, wrapped to record the screen at the first pointer poll after each
// picture and to press Esc or close the window at a given pixel, as a user does during a
// render.
class RecordedRun final : public ForwardingServices {
 public:
  ScriptedServices scripted;
  std::vector<std::vector<uint8_t>> pictures;
  long escAt = -1;    // plotPixel call at which Esc arrives in the keyboard buffer
  long closeAt = -1;  // plotPixel call at which the window is closed
  int foreignCalls = 0;  // service calls from another thread than the program's

  RecordedRun() : ForwardingServices(scripted) {}
  void plotPixel(int16_t x, int16_t y, int16_t colour) override {
    checkThread();
    if (scripted.plottedPixels == escAt) scripted.keyboard.push_back(KeyString::character(kEsc));
    // What a backend does at the pixel where it finds the window closed.
    if (scripted.plottedPixels == closeAt) throw ScreenClosed{};
    plotted_ = true;
    ForwardingServices::plotPixel(x, y, colour);
  }
  void callInterrupt(int16_t& number, const Registers& in, Registers& out) override {
    checkThread();
    if (number == kPointerInterrupt && in.ax == kPointerStatus && plotted_) {
      plotted_ = false;
      pictures.emplace_back(scripted.screen.pixels().begin(), scripted.screen.pixels().end());
    }
    ForwardingServices::callInterrupt(number, in, out);
  }
  void setWindowTitle(std::string_view text) override {
    checkThread();
    ForwardingServices::setWindowTitle(text);
  }

 private:
  void checkThread() {
    if (std::this_thread::get_id() != program_) ++foreignCalls;
  }
  const std::thread::id program_ = std::this_thread::get_id();
  bool plotted_ = false;
};

struct Script {
  const char* name;
  const char* depth;
  const char* z0;
  std::vector<PointerState> pointer;
  std::size_t pictures;  // complete pictures the run shows
  long plotted;          // pixels it plots
  long escAt = -1;
  long closeAt = -1;
};

constexpr long kPicture = 640 * 480;

// Runs the script with its pictures computed on `threads` threads.
std::unique_ptr<RecordedRun> run(const Script& script, int threadCount) {
  auto services = std::make_unique<RecordedRun>();
  services->scripted.answer(script.depth);
  services->scripted.answer(script.z0);
  services->scripted.pointer = {script.pointer.begin(), script.pointer.end()};
  services->escAt = script.escAt;
  services->closeAt = script.closeAt;
  ProgramState state;
  PictureThreads threads(threadCount);
  EXPECT_EQ(runApfel(*services, state, threads, bestKernel()), 0);
  return services;
}

TEST(ThreadedFlow, EveryPictureAndEveryEndAsOnTheProgramThread) {
  const std::vector<PointerState> zooms = {
      {100, 60, true},  {419, 300, true}, {419, 300, false},  // a zoom into the upper left
      {300, 200, true}, {340, 230, true}, {340, 230, false},  // a deeper one
      {320, 240, true}, {330, 248, true}, {330, 248, false},  // and another
      {10, 10, false},                                        // then at rest
  };
  const Script scripts[] = {
      {"three zooms, then Esc typed during the fourth picture", "200", "0,0", zooms, 4, 4 * kPicture,
       3 * kPicture + 1000},
      {"Esc typed during the first picture waits for the zoom phase", "100", "-0.5,0.5", zooms, 1, kPicture, 7},
      {"window closed during the second picture", "200", "0,0", zooms, 1, kPicture + 100 * 640 + 17, -1,
       kPicture + 100 * 640 + 17},
      {"window closed at the first pixel of the third picture", "200", "0,0", zooms, 2, 2 * kPicture, -1,
       2 * kPicture},
      {"overflow at the first pixel: nothing drawn", "50", "1.8477591E19,7.6536686E18", zooms, 0, 0},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.name);
    // One thread: the program thread computes the rows itself.
    const auto alone = run(script, 1);
    const ScriptedServices& aloneRun = alone->scripted;
    ASSERT_TRUE(aloneRun.ended);
    ASSERT_EQ(alone->pictures.size(), script.pictures);
    ASSERT_EQ(aloneRun.plottedPixels, script.plotted);
    // Every end, the window closed included, leaves the 80 x 25 text screen.
    ASSERT_EQ(aloneRun.screen.mode(), Screen::Mode::Text);
    ASSERT_EQ(aloneRun.screen.columns(), 80);
    ASSERT_EQ(aloneRun.screen.rows(), 25);
    for (int threadCount : {2, 4, 15}) {
      SCOPED_TRACE("threads " + std::to_string(threadCount));
      const auto threaded = run(script, threadCount);
      EXPECT_EQ(threaded->pictures.size(), alone->pictures.size());
      for (std::size_t i = 0; i < std::min(threaded->pictures.size(), alone->pictures.size()); ++i) {
        EXPECT_TRUE(threaded->pictures[i] == alone->pictures[i]) << "picture " << i + 1;
      }
      const ScriptedServices& threadedRun = threaded->scripted;
      EXPECT_TRUE(std::ranges::equal(threadedRun.screen.pixels(), aloneRun.screen.pixels()));
      EXPECT_EQ(threadedRun.transcript, aloneRun.transcript);
      EXPECT_EQ(threadedRun.plottedPixels, aloneRun.plottedPixels);
      EXPECT_EQ(threadedRun.windowTitles, aloneRun.windowTitles);
      EXPECT_EQ(threadedRun.pollCount, aloneRun.pollCount);
      EXPECT_EQ(threadedRun.screen.rows(), aloneRun.screen.rows());
      EXPECT_TRUE(threadedRun.ended);
      EXPECT_EQ(threaded->foreignCalls, 0);
    }
  }
}

}  // namespace
}  // namespace apfel
