// Whole runs through several zooms on the scripted backend: after every zoom phase the
// screen holds the picture with only the prompt on it, the window follows the corners,
// and Esc ends the run on the text screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/program.h"
#include "app/window_title.h"
#include "fractal/renderer.h"
#include "fractal/view.h"
#include "platform/forwarding_services.h"
#include "platform/scripted/scripted_services.h"

namespace apfel {
namespace {

constexpr int16_t kDepth = 30;
constexpr View kFirstView{-0x1.666666p+1f, 0x1.666666p+1f, 0x1.0cccccp+1f, 0x1.1eb852p-7f};

// The scripted backend, wrapped to see the screen as each zoom phase left it: at the first
// pixel plotted after a pointer poll, before the next picture is drawn over it.
class ObservedServices final : public ForwardingServices {
 public:
  ScriptedServices scripted;
  std::vector<std::vector<uint8_t>> phaseEnds;
  // At each window title: the pixels plotted and the pointer polls so far.
  std::vector<std::pair<long, int>> titleMoments;

  ObservedServices() : ForwardingServices(scripted) {}
  void setWindowTitle(std::string_view text) override {
    titleMoments.emplace_back(scripted.plottedPixels, scripted.pollCount);
    ForwardingServices::setWindowTitle(text);
  }
  void plotPixel(int16_t x, int16_t y, int16_t colour) override {
    if (polled_) {
      polled_ = false;
      phaseEnds.emplace_back(scripted.screen.pixels().begin(), scripted.screen.pixels().end());
    }
    ForwardingServices::plotPixel(x, y, colour);
  }
  void callInterrupt(int16_t& number, const Registers& in, Registers& out) override {
    if (number == kPointerInterrupt && in.ax == kPointerStatus) polled_ = true;
    ForwardingServices::callInterrupt(number, in, out);
  }

 private:
  bool polled_ = false;
};

// A fresh picture of the window with the second prompt on it: what a zoom phase must
// leave behind.
std::vector<uint8_t> pictureWithPrompt(View view) {
  ScriptedServices fresh;
  fresh.setGraphicsMode();
  renderPicture(fresh, view, Complex{0, 0}, kDepth);
  fresh.screen.locate(1, 1);
  fresh.screen.writeText("2. Ecke:");
  return {fresh.screen.pixels().begin(), fresh.screen.pixels().end()};
}

std::vector<uint8_t> pixels(const Screen& screen) { return {screen.pixels().begin(), screen.pixels().end()}; }

struct Corners {
  int16_t xa, ya, xb, yb;
};

// The windows of a run: the first one, then each zoom with the step of its picture.
std::vector<View> windows(const std::vector<Corners>& zooms) {
  std::vector<View> result{kFirstView};
  for (const Corners& c : zooms) {
    View next = result.back();
    zoomView(next, c.xa, c.ya, c.xb, c.yb);
    deriveStep(next);
    result.push_back(next);
  }
  return result;
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

void expectShutdown(const ScriptedServices& services, int exitCode) {
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(services.ended);
  EXPECT_TRUE(services.transcript.ends_with("2. Ecke:\n[text]"));
  EXPECT_EQ(services.screen.mode(), Screen::Mode::Text);
  EXPECT_EQ(services.screen.columns(), 80);
  EXPECT_EQ(services.screen.rows(), 25);
  EXPECT_EQ(services.screen.cursorRow(), 1);
  EXPECT_EQ(services.screen.cursorColumn(), 1);
}

// A drag with a move before the press; the button already down when the next phase
// starts; a quick click; then Esc in the first corner, after which the second corner
// still polls once and moves its frame, and the window is updated from both corners.
TEST(ZoomFlow, SeveralZoomsThenEscInTheFirstCorner) {
  ObservedServices observed;
  ScriptedServices& services = observed.scripted;
  ProgramState state;
  services.answer("30");
  services.answer("0,0");
  services.pointer = {
      {100, 60, false}, {100, 60, true},                     // polls 0-1: first corner
      {200, 150, true}, {419, 300, true}, {419, 300, false},  // 2-4: drag, release
      {200, 100, true},                                      // 5: already down
      {300, 200, true}, {300, 200, false},                    // 6-7
      {320, 240, true},                                      // 8: quick click
      {320, 240, false},                                     // 9
      {50, 50, false},                                       // 10: Esc arrives
      {60, 70, true},                                        // 11: the one pass
  };
  services.keysAtPoll = {{10, KeyString::character(kEsc)}};
  PictureThreads threads(1);
  const int exitCode = runApfel(observed, state, threads);

  const std::vector<View> views = windows({{100, 60, 419, 300}, {200, 100, 300, 200}, {320, 240, 320, 240}});
  ASSERT_EQ(observed.phaseEnds.size(), 3u);
  for (std::size_t i = 0; i < observed.phaseEnds.size(); ++i) {
    EXPECT_EQ(observed.phaseEnds[i], pictureWithPrompt(views[i])) << "after zoom phase " << i + 1;
  }
  EXPECT_EQ(pixels(services.screen), pictureWithPrompt(views[3])) << "after the last zoom phase";

  View last = views[3];
  zoomView(last, 50, 50, 60, 70);
  EXPECT_EQ(state.view, last);
  EXPECT_EQ(state.running, 0);
  EXPECT_EQ(services.pollCount, 12);
  EXPECT_EQ(services.plottedPixels, 4 * 640 * 480);
  // Each zoom phase waits under the title of the picture it shows; while a picture is
  // drawn, the title is the plain name.
  const std::vector<int> pollsBefore = {0, 5, 8, 10};
  std::vector<std::string> titles;
  std::vector<std::pair<long, int>> moments;
  for (std::size_t i = 0; i < 4; ++i) {
    titles.insert(titles.end(), {"apfel", std::string(WindowTitle(kDepth, views[i]).text())});
    const long plotted = static_cast<long>(i) * 640 * 480;
    moments.insert(moments.end(), {{plotted, pollsBefore[i]}, {plotted + 640 * 480, pollsBefore[i]}});
  }
  EXPECT_EQ(services.windowTitles, titles);
  EXPECT_EQ(observed.titleMoments, moments);
  EXPECT_EQ(count(services.transcript, "1. Ecke:\n2. Ecke:\n"), 4u);
  expectShutdown(services, exitCode);
}

// Keys typed while the second picture renders wait in the buffer; the first corner
// takes one per pass, so Esc ends it after three passes with the pointer at rest.
TEST(ZoomFlow, EscDuringRenderingWithKeysAheadOfIt) {
  ObservedServices observed;
  ScriptedServices& services = observed.scripted;
  ProgramState state;
  services.answer("30");
  services.answer("0,0");
  services.pointer = {{150, 100, true}, {500, 400, true}, {500, 400, false},  // polls 0-2: a zoom
                      {320, 240, false}};                                    // then at rest
  services.keysAtPoll = {{3, KeyString::character('a')},
                         {3, KeyString::extended(0x48)},
                         {3, KeyString::character(kEsc)},
                         {4, KeyString::character('b')}};
  PictureThreads threads(1);
  const int exitCode = runApfel(observed, state, threads);

  const std::vector<View> views = windows({{150, 100, 500, 400}});
  ASSERT_EQ(observed.phaseEnds.size(), 1u);
  EXPECT_EQ(observed.phaseEnds[0], pictureWithPrompt(views[0]));
  EXPECT_EQ(pixels(services.screen), pictureWithPrompt(views[1]));
  View last = views[1];
  zoomView(last, 320, 240, 320, 240);
  EXPECT_EQ(state.view, last);
  EXPECT_EQ(services.pollCount, 3 + 3 + 1);
  EXPECT_TRUE(services.keyboard.empty());  // 'b', typed after Esc, went to the second corner's pass
  EXPECT_EQ(services.plottedPixels, 2 * 640 * 480);
  expectShutdown(services, exitCode);
}

// A pointer position off the screen makes a put fail: the run ends with the fatal report.
TEST(ZoomFlow, PointerOffTheScreenEndsWithIllegalFunctionCall) {
  ScriptedServices services;
  ProgramState state;
  services.answer("30");
  services.answer("0,0");
  services.pointer = {{640, 10, false}};
  PictureThreads threads(1);
  EXPECT_EQ(runApfel(services, state, threads), 0);
  EXPECT_TRUE(services.transcript.ends_with("[graphics]1. Ecke:\n\nIllegal function call\n[text]"));
  EXPECT_TRUE(services.ended);
}

// The window closed by the user, or lost with its display, is found at the next call that
// waits or polls: during the render, in the middle of a drag, or while the closing step
// waits for its key. Each time the flow shuts down to the 80 x 25 text screen, and the
// window keeps the values it had.
TEST(ZoomFlow, AClosedWindowEndsThroughTheShutdownWhereverItIsFound) {
  const struct {
    const char* name;
    int closeAtPoll;
    std::vector<PointerState> pointer;
    long plotted;
    const char* transcriptEnd;
  } cases[] = {
      {"during the first picture, at the end of its first row", 0, {{100, 60, false}}, 639, "0,0\n[graphics][text]"},
      {"in the middle of a drag", 3, {{100, 60, true}, {200, 150, true}}, 640 * 480,
       "[graphics]1. Ecke:\n2. Ecke:\n[text]"},
      {"while the closing step waits after a fatal error", 1, {{640, 10, false}}, 640 * 480,
       "1. Ecke:\n\nIllegal function call\n\nHit any key to return to system[text]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServices services;
    ProgramState state;
    services.answer("30");
    services.answer("0,0");
    services.interactive = true;
    services.pointer = {c.pointer.begin(), c.pointer.end()};
    services.closeAtPoll = c.closeAtPoll;
    PictureThreads threads(1);
    const int exitCode = runApfel(services, state, threads);
    EXPECT_EQ(services.plottedPixels, c.plotted);
    EXPECT_TRUE(services.transcript.ends_with(c.transcriptEnd)) << services.transcript;
    EXPECT_EQ(services.pollCount, c.closeAtPoll);
    EXPECT_EQ(state.view.xMin, kFirstView.xMin);
    EXPECT_EQ(state.view.xMax, kFirstView.xMax);
    EXPECT_EQ(state.view.yMax, kFirstView.yMax);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(services.ended);
    EXPECT_EQ(services.screen.mode(), Screen::Mode::Text);
    EXPECT_EQ(services.screen.columns(), 80);
    EXPECT_EQ(services.screen.rows(), 25);
    EXPECT_EQ(services.screen.cursorRow(), 1);
    EXPECT_EQ(services.screen.cursorColumn(), 1);
  }
}

}  // namespace
}  // namespace apfel
