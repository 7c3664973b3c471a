// The zoom phase: the two corner loops with their polls, redraws, prompts and Esc rules,
// and the window update they end with.
#include <gtest/gtest.h>

#include <vector>

#include "fractal/renderer.h"
#include "tests/unit/recording_services.h"
#include "zoom/zoom_phase.h"

namespace apfel {
namespace {

using fake::Call;
using fake::keyCall;
using fake::locateCall;
using fake::pointerCall;
using fake::printCall;
using fake::putCall;
using fake::RecordingServices;

// The first window of z0 = 0 with the step of its picture.
constexpr View kFirstView{-0x1.666666p+1f, 0x1.666666p+1f, 0x1.0cccccp+1f, 0x1.1eb852p-7f};

// What one run of the phase works on. A test scripts the services first, calls run(), then reads
// the results from these same members, so each case needs a fresh Phase.
struct Phase {
  RecordingServices services;
  OverlayBlock block;
  ZoomCorners corners;
  View view = kFirstView;
  // -1 to go on, 0 once Esc has been read.
  int16_t running = -1;
  Registers inRegs, outRegs;
  std::vector<uint8_t> picture;  // the screen before the phase

  // On a pattern, leftovers of a crosshair or frame show up; expectedScreen() paints the same one
  // for the comparison.
  Phase() {
    fillOverlayBlock(block);
    fake::paintPattern(services.screen);
    picture.assign(services.screen.pixels().begin(), services.screen.pixels().end());
  }
  void run() { runZoomPhase({services, block, corners, view, running, inRegs, outRegs}); }

  // The picture with only the second prompt on it.
  std::vector<uint8_t> expectedScreen() const {
    // Built without the phase. The first prompt leaves no trace here, since the second has as many
    // characters and goes to the same place.
    Screen screen;
    screen.setGraphicsMode();
    fake::paintPattern(screen);
    screen.locate(1, 1);
    screen.writeText("2. Ecke:");
    return {screen.pixels().begin(), screen.pixels().end()};
  }
  std::vector<uint8_t> screen() const { return {services.screen.pixels().begin(), services.screen.pixels().end()}; }
};

// Two bars through (x, y) across the full 640 by 480 screen. The phase makes the same two puts to
// draw the crosshair and to remove it.
std::vector<Call> crosshair(int x, int y) { return {putCall(0, y, 640, 1), putCall(x, 0, 1, 480)}; }

std::vector<Call> concat(std::initializer_list<std::vector<Call>> parts) {
  std::vector<Call> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The whole call sequence of one phase: a pass at rest, a move, the press; a drag up and
// to the left, a pass at rest and the release. Another key than Esc is dropped.
TEST(RunZoomPhase, CallsInTheirOrder) {
  Phase phase;
  phase.services.pointer = {{320, 240, false}, {330, 250, false}, {330, 250, true},
                            {300, 200, true},  {300, 200, true},  {300, 200, false}};
  phase.services.keyboard = {KeyString::character('x')};
  phase.run();

  // The outline from (300, 200) to (330, 250) in four bars that share no pixel: the top covers x
  // 300 to 329, the bottom x 301 to 330, the left side y 201 to 250, the right side y 200 to 249.
  // The same four puts draw the frame and remove it.
  const std::vector<Call> frame = {putCall(300, 200, 30, 1), putCall(301, 250, 30, 1), putCall(300, 201, 1, 50),
                                   putCall(330, 200, 1, 50)};
  // A figure is redrawn only when the pointer has moved, between the pointer poll and the key
  // poll: the old one out, then the new one in. The second corner starts with a frame of a single
  // pixel at the first corner.
  const std::vector<Call> expected = concat({
      {locateCall(1, 1), printCall("1. Ecke:")}, crosshair(320, 240),
      {pointerCall(), keyCall()},
      {pointerCall()}, crosshair(320, 240), crosshair(330, 250), {keyCall()},
      {pointerCall(), keyCall()},
      crosshair(330, 250),
      {locateCall(1, 1), printCall("2. Ecke:"), putCall(330, 250, 1, 1)},
      {pointerCall(), putCall(330, 250, 1, 1)}, frame, {keyCall()},
      {pointerCall(), keyCall()},
      {pointerCall(), keyCall()},
      frame,
  });
  EXPECT_EQ(phase.services.calls, expected);
  EXPECT_EQ(phase.running, -1);
  // The drag went up and to the left, yet the corners come out sorted: 1 is top left, 2 is bottom
  // right.
  EXPECT_EQ(phase.corners.x1, 300);
  EXPECT_EQ(phase.corners.y1, 200);
  EXPECT_EQ(phase.corners.x2, 330);
  EXPECT_EQ(phase.corners.y2, 250);
  View expectedView = kFirstView;
  // The bottom edge, y2, plays no part in the new window. Its xMax lies 331 steps from the old
  // xMin, as column 330 still belongs to it.
  updateView(expectedView, 300, 200, 330);
  EXPECT_EQ(phase.view, expectedView);
  EXPECT_EQ(phase.screen(), phase.expectedScreen());
}

// Counts over the half-open range from `from` to `to`. A pass polls the pointer ('I') and the
// keyboard ('K') once each, so either count is the number of passes.
int countCalls(const std::vector<Call>& calls, std::size_t from, std::size_t to, char kind) {
  int n = 0;
  for (std::size_t i = from; i < to; ++i) n += calls[i].kind == kind;
  return n;
}

// How many passes each corner takes, when Esc takes effect, where the corners land, and
// that no figure is left behind.
TEST(RunZoomPhase, PassesAndEsc) {
  const KeyString esc = KeyString::character(kEsc);
  const struct {
    const char* name;
    std::deque<PointerState> pointer;
    std::deque<KeyString> keyboard;
    std::vector<std::pair<int, KeyString>> keysAtPoll;
    // One key is read per pass, so three keys ahead of Esc make 4 first passes. Once Esc has been
    // read, the second corner takes a single pass, even with the button held.
    int firstPasses, secondPasses;
    int16_t running, x1, y1, x2, y2;
  } cases[] = {
      {"button already down", {{50, 60, true}, {70, 80, false}}, {}, {}, 1, 1, -1, 50, 60, 70, 80},
      {"quick click", {{50, 60, true}, {50, 60, false}}, {}, {}, 1, 1, -1, 50, 60, 50, 60},
      {"pointer at rest",
       {{320, 240, false}, {320, 240, false}, {320, 240, false}, {320, 240, true}, {320, 240, false}},
       {}, {}, 4, 1, -1, 320, 240, 320, 240},
      {"Esc waiting from the rendering", {{320, 240, false}, {400, 300, true}}, {esc}, {}, 1, 1, 0, 320, 240, 400, 300},
      {"keys ahead of Esc", {{320, 240, false}},
       {KeyString::character('a'), KeyString::extended(27), KeyString::character(3), esc}, {}, 4, 1, 0,
       320, 240, 320, 240},
      {"Esc with the button held in the second corner", {{10, 10, true}, {20, 5, true}}, {}, {{3, esc}}, 1, 3, 0,
       10, 5, 20, 10},
      {"Esc and press in the same first pass", {{10, 10, true}, {20, 20, false}}, {esc}, {}, 1, 1, 0, 10, 10, 20, 20},
  };
  for (const auto& c : cases) {
    Phase phase;
    phase.services.pointer = c.pointer;
    phase.services.keyboard = c.keyboard;
    phase.services.keysAtPoll = c.keysAtPoll;
    phase.run();
    const std::vector<Call>& calls = phase.services.calls;
    std::size_t second = 0;
    while (second < calls.size() && calls[second] != printCall("2. Ecke:")) ++second;
    ASSERT_LT(second, calls.size()) << c.name;
    EXPECT_EQ(countCalls(calls, 0, second, 'I'), c.firstPasses) << c.name;
    EXPECT_EQ(countCalls(calls, 0, second, 'K'), c.firstPasses) << c.name;
    EXPECT_EQ(countCalls(calls, second, calls.size(), 'I'), c.secondPasses) << c.name;
    EXPECT_EQ(countCalls(calls, second, calls.size(), 'K'), c.secondPasses) << c.name;
    EXPECT_EQ(phase.running, c.running) << c.name;
    EXPECT_EQ(phase.corners.x1, c.x1) << c.name;
    EXPECT_EQ(phase.corners.y1, c.y1) << c.name;
    EXPECT_EQ(phase.corners.x2, c.x2) << c.name;
    EXPECT_EQ(phase.corners.y2, c.y2) << c.name;
    View expectedView = kFirstView;
    updateView(expectedView, c.x1, c.y1, c.x2);
    EXPECT_EQ(phase.view, expectedView) << c.name;
    EXPECT_EQ(phase.screen(), phase.expectedScreen()) << c.name;
  }
}

TEST(RunZoomPhase, PointerOffTheScreenIsAnIllegalFunctionCall) {
  Phase phase;
  // The columns run from 0 to 639, so 640 is the first one off the screen.
  phase.services.pointer = {{640, 100, false}};
  try {
    phase.run();
    ADD_FAILURE() << "no error";
  } catch (const FatalError& error) {
    EXPECT_STREQ(error.what(), "Illegal function call");
  }
}

}  // namespace
}  // namespace apfel
