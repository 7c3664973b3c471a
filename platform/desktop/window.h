// The graphics screen as a window: shows the screen model's framebuffer through the
// palette, scaled by whole numbers with a black border, and turns the window's key
// events into keyboard-buffer entries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/desktop/charset.h"
#include "platform/desktop/window_geometry.h"
#include "platform/key_ring.h"
#include "platform/screen.h"
#include "platform/screen_point.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;
struct _XDisplay;

namespace apfel {

class Window {
 public:
  // Opens the window, showing black, with the video driver the user named or else the
  // first that can show one. No display to open it on: FatalError
  // "Illegal function call".
  explicit Window(Charset& charset);
  // Closes the window; one whose display is lost is left to the process's end, as the
  // window system's library can no longer be asked.
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Shows the screen when rows changed since the last time or the window system asked
  // for a repaint (or always, with `force`); returns whether it presented.
  bool refresh(Screen& screen, bool force = false);
  // Milliseconds (on the video library's clock) of the last present.
  uint64_t lastPresentMs() const { return lastPresentMs_; }
  static uint64_t nowMs();
  // Opens the video library as the constructor does and tells whether its driver
  // shows a window to a person at all (the user may have named one that draws nowhere).
  static bool displayReachable();

  // Moves the waiting window events into `keys`; with a timeout, first waits up to that
  // long for one to arrive. Returns false once the window has been closed or its
  // connection to the display has broken (another program killed it, the display went
  // away).
  bool pumpEvents(KeyRing& keys, int waitMs = 0);

  struct Pointer {
    ScreenPoint position;
    bool leftButton = false;
  };
  // The pointer's current pixel and left button, as of the events pumped so far.
  Pointer pointer() const;
  // The system's own pointer stays invisible over the window.
  void hideSystemPointer();
  // The window's title; a longer text is cut to kMaxTitle characters.
  void setTitle(std::string_view text);
  static constexpr std::size_t kMaxTitle = 127;

  // The library's window, for inspecting what it shows.
  SDL_Window* handle() const { return window_; }

 private:
  void upload(const Screen& screen, int first, int last);
  // Chooses whole-number or fitting scales for the window's present size.
  void fitScale();
  void handle(const SDL_Event& event, KeyRing& keys);
  // Learns of a broken connection to an X display from its client library.
  void watchDisplay();

  Charset& charset_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::array<uint32_t, 16> colours_{};  // palette entries as 8-bit ARGB
  uint64_t lastPresentMs_ = 0;
  bool repaint_ = true;   // the window system lost the picture
  bool closed_ = false;
  // Set from within the display's client library, which goes on with failing calls:
  // the window asks nothing of the library once it is set.
  bool lost_ = false;
  _XDisplay* display_ = nullptr;  // the X display watched, if any
};

}  // namespace apfel
