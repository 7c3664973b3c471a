// The window: its first size, what it shows through the palette, where the pointer is
// in screen pixels when the window is resized, and the key events in the keyboard
// buffer. The window tests run on the video library's drawing-nowhere driver, asked for
// by name.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/desktop/charset.h"
#include "platform/desktop/window.h"
#include "platform/desktop/window_geometry.h"

namespace apfel {
namespace {

TEST(DesktopWindowGeometry, ScaleFitsTheUsableAreaWithItsFrame) {
  const struct {
    int width, height, expected;
  } cases[] = {
      {1280, 1024, 1},  // two would leave no room for the frame
      {1920, 1050, 2}, {2560, 1440, 2}, {3840, 2100, 4}, {1312, 1024, 2},
      {640, 480, 1},    // too small for the frame: still one
      {0, 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chooseWindowScale(c.width, c.height), c.expected) << c.width << "x" << c.height;
  }
}

// Whatever the user names, a driver that draws nowhere is no display.
TEST(DesktopWindowGeometry, DriversThatDrawNowhereCountAsNoDisplay) {
  const struct {
    const char* driver;
    bool expected;
  } cases[] = {{"x11", false}, {"wayland", false}, {"KMSDRM", false}, {"offscreen", true},
               {"dummy", true}, {"DUMMY", true},   {"evdev", true},   {nullptr, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(showsNoWindow(c.driver), c.expected) << (c.driver ? c.driver : "null");
  }
}

// Probed when the user names no driver: no stand-in, and Wayland only where its client
// can look for a compositor without complaining.
TEST(DesktopWindowGeometry, OnlyDriversThatCanShowAWindowQuietlyAreProbed) {
  const struct {
    const char* driver;
    const char* runtimeDir;
    const char* waylandDisplay;
    const char* waylandSocket;
    bool expected;
  } cases[] = {
      {"x11", nullptr, nullptr, nullptr, true},
      {"KMSDRM", nullptr, nullptr, nullptr, true},
      {"offscreen", "/run/user/0", nullptr, nullptr, false},
      {"dummy", nullptr, nullptr, nullptr, false},
      {"wayland", nullptr, nullptr, nullptr, false},
      {"wayland", "", nullptr, nullptr, false},
      {"wayland", "relative", "wayland-0", nullptr, false},
      {"wayland", "/run/user/0", nullptr, nullptr, true},
      {"wayland", nullptr, "/tmp/wayland-0", nullptr, true},
      {"wayland", nullptr, nullptr, "5", true},
      {"wayland", nullptr, nullptr, "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(worthProbing(c.driver, c.runtimeDir, c.waylandDisplay, c.waylandSocket), c.expected)
        << c.driver << " " << (c.runtimeDir ? c.runtimeDir : "-") << " " << (c.waylandDisplay ? c.waylandDisplay : "-")
        << " " << (c.waylandSocket ? c.waylandSocket : "-");
  }
}

class DesktopWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

  // The colour the window shows at a window pixel, as 0xRRGGBB.
  uint32_t shown(Window& window, int x, int y) {
    SDL_Surface* surface = SDL_GetWindowSurface(window.handle());
    EXPECT_NE(surface, nullptr);
    const auto* row = static_cast<const uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
    uint32_t value = 0;
    std::memcpy(&value, row + static_cast<std::ptrdiff_t>(x) * surface->format->BytesPerPixel, sizeof value);
    uint8_t r, g, b;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    return static_cast<uint32_t>(r << 16 | g << 8 | b);
  }

  // Resizes the window and lets the renderer see the new size.
  void resize(Window& window, int width, int height) {
    SDL_SetWindowSize(window.handle(), width, height);
    KeyRing ignored;
    window.pumpEvents(ignored);
  }

  Charset charset_{"UTF-8"};
};

TEST_F(DesktopWindow, ShowsTheFramebufferThroughThePalette) {
  Window window(charset_);
  Screen screen;
  screen.setGraphicsMode();
  screen.plotPixel(0, 0, 14);
  screen.plotPixel(639, 479, 9);
  for (int16_t x = 0; x < 640; ++x) screen.plotPixel(x, 200, 6);
  EXPECT_TRUE(window.refresh(screen));
  EXPECT_EQ(shown(window, 0, 0), 0xFFFF55u);      // yellow: 63, 63, 21
  EXPECT_EQ(shown(window, 639, 479), 0x5555FFu);  // light blue: 21, 21, 63
  EXPECT_EQ(shown(window, 320, 200), 0xAA5500u);  // brown: 42, 21, 0
  EXPECT_EQ(shown(window, 1, 0), 0x000000u);

  KeyRing keys;
  window.pumpEvents(keys);
  window.refresh(screen);  // whatever the window system asked for
  EXPECT_FALSE(window.refresh(screen)) << "nothing changed, nothing presented";

  // Only the changed rows go up; the rest of the picture stays.
  screen.plotPixel(7, 300, 15);
  EXPECT_TRUE(window.refresh(screen));
  EXPECT_EQ(shown(window, 7, 300), 0xFFFFFFu);
  EXPECT_EQ(shown(window, 0, 0), 0xFFFF55u);
  EXPECT_EQ(shown(window, 320, 200), 0xAA5500u);
}

TEST_F(DesktopWindow, ResizedWindowKeepsSquarePixelsAndMapsThePointer) {
  Window window(charset_);
  Screen screen;
  screen.setGraphicsMode();
  screen.plotPixel(0, 0, 15);
  screen.plotPixel(100, 50, 12);

  // 1000 x 600 holds the screen once: 180 columns and 60 rows of border around it.
  resize(window, 1000, 600);
  window.refresh(screen, true);
  EXPECT_EQ(shown(window, 180, 60), 0xFFFFFFu);
  EXPECT_EQ(shown(window, 179, 60), 0x000000u);
  EXPECT_EQ(shown(window, 280, 110), 0xFF5555u);
  const struct {
    int x, y;
    ScreenPoint expected;
  } once[] = {{280, 110, {100, 50}}, {180, 60, {0, 0}}, {10, 10, {0, 0}}, {819, 539, {639, 479}}, {999, 599, {639, 479}},
              {500, 5, {320, 0}}};
  for (const auto& c : once) {
    SDL_WarpMouseInWindow(window.handle(), c.x, c.y);
    EXPECT_EQ(window.pointer().position, c.expected) << "1000x600 at " << c.x << ", " << c.y;
  }

  // 1400 x 1000 holds it twice (not 2.08 times): 1280 x 960 at 60, 20.
  resize(window, 1400, 1000);
  window.refresh(screen, true);
  EXPECT_EQ(shown(window, 60 + 200, 20 + 100), 0xFF5555u);
  EXPECT_EQ(shown(window, 60 + 201, 20 + 101), 0xFF5555u);
  EXPECT_EQ(shown(window, 60 + 202, 20 + 100), 0x000000u);
  const struct {
    int x, y;
    ScreenPoint expected;
  } twice[] = {{261, 121, {100, 50}}, {260, 120, {100, 50}}, {262, 122, {101, 51}}, {1339, 979, {639, 479}},
               {1399, 999, {639, 479}}, {59, 19, {0, 0}}};
  for (const auto& c : twice) {
    SDL_WarpMouseInWindow(window.handle(), c.x, c.y);
    EXPECT_EQ(window.pointer().position, c.expected) << "1400x1000 at " << c.x << ", " << c.y;
  }
}

// A window smaller than the screen shows all of it, scaled down with square pixels
// and a border above and below; the pointer follows the scale.
TEST_F(DesktopWindow, SmallWindowShowsTheWholeScreenScaledDown) {
  Window window(charset_);
  Screen screen;
  screen.setGraphicsMode();
  for (int16_t y = 0; y < 480; ++y) {
    for (int16_t x = 0; x < 640; ++x) screen.plotPixel(x, y, x < 320 ? 12 : 9);
  }
  // Half the width: the screen at half size, 320 x 240, from row 120.
  resize(window, 320, 480);
  window.refresh(screen, true);
  EXPECT_EQ(shown(window, 10, 200), 0xFF5555u);
  EXPECT_EQ(shown(window, 310, 200), 0x5555FFu);
  EXPECT_EQ(shown(window, 10, 100), 0x000000u) << "border above";
  EXPECT_EQ(shown(window, 310, 370), 0x000000u) << "border below";
  const struct {
    int x, y;
    ScreenPoint expected;
  } half[] = {{0, 120, {0, 0}}, {160, 240, {320, 240}}, {319, 359, {638, 478}}, {100, 10, {200, 0}}};
  for (const auto& c : half) {
    SDL_WarpMouseInWindow(window.handle(), c.x, c.y);
    EXPECT_EQ(window.pointer().position, c.expected) << "320x480 at " << c.x << ", " << c.y;
  }

  // Back to a size that holds it once: whole-number scale again.
  resize(window, 700, 500);
  window.refresh(screen, true);
  EXPECT_EQ(shown(window, 30, 10), 0xFF5555u);
  EXPECT_EQ(shown(window, 29, 10), 0x000000u);
  EXPECT_EQ(shown(window, 30 + 320, 10), 0x5555FFu);
}

SDL_Event keyDown(SDL_Keycode key, uint16_t mod) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = key;
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event text(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
  return event;
}

TEST_F(DesktopWindow, KeyEventsReachTheBufferInOrderAndCloseIsReported) {
  Window window(charset_);
  KeyRing keys;
  window.pumpEvents(keys);
  keys.clear();
  SDL_Event events[] = {keyDown(SDLK_ESCAPE, KMOD_NONE), keyDown(SDLK_a, KMOD_NONE), text("a\xC3\xA4\xE2\x82\xAC"),
                        keyDown(SDLK_LEFT, KMOD_NONE), keyDown(SDLK_c, KMOD_LCTRL)};
  for (SDL_Event& e : events) ASSERT_EQ(SDL_PushEvent(&e), 1);
  EXPECT_TRUE(window.pumpEvents(keys));
  EXPECT_TRUE(keys.pop().is(kEsc));
  EXPECT_TRUE(keys.pop().is('a'));  // from the text, not also from the key
  EXPECT_TRUE(keys.pop().is('\x84'));
  const KeyString left = keys.pop();  // the euro sign has no code and is left out
  EXPECT_EQ(left.length, 2);
  EXPECT_EQ(static_cast<uint8_t>(left.code[1]), 0x4B);
  EXPECT_TRUE(keys.pop().is(3));
  EXPECT_TRUE(keys.pop().empty());

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(window.pumpEvents(keys));
}

}  // namespace
}  // namespace apfel
