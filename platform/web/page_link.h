// Where the program and the page meet: what the page hands in (the terminal's bytes as
// typed, the pointer over the canvas) and what it takes out (the terminal's output, the
// window's title, the screen's pixels, whether the window shows, the end of the
// program). The page reaches it only through the functions of page_exports.cpp; it
// polls the output once an animation frame, so the program never waits for the page.
// With threads the program runs on a thread of its own and the page's calls come from
// the page's thread, so every member is taken under the one lock; without threads the
// page's calls come in while the program yields (see waitForInput).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/screen_services.h"

namespace apfel {

class PageLink {
 public:
  // ---- called by the page ----

  // Bytes the terminal sent for keys typed or text pasted (UTF-8, escape sequences), one
  // key's sequence whole in one call.
  void typed(std::string_view utf8);
  // The pointer's pixel on the canvas and its left button, at every move and press.
  void pointer(int x, int y, bool leftButton);
  // Moves the terminal output written since the last call into `into`.
  void takeOutput(std::string& into);
  // The window's title and a count that changes with it.
  uint32_t titleVersion();
  std::string title();
  // When the title last changed, in milliseconds on the page's clock (its
  // performance.timeOrigin + performance.now()), for timing pictures from the page: a
  // complete picture gets its title at once.
  double titleChangedMs();
  // A count that changes whenever the screen should be shown anew.
  uint32_t screenVersion();
  // Whether the graphics screen (the canvas) shows.
  bool graphicsShowing();
  // Whether the program has ended.
  bool ended();
  // A line of the page's own (UTF-8, escaped) on the terminal, below what is there, while
  // no line of the dialogue is edited on it: while the graphics screen shows or once the
  // program has ended. Returns whether it went there.
  bool tell(std::string_view line);

  // ---- called by the program ----

  // Waits until the page has handed in bytes or a pointer event, at most `timeoutMs`
  // (0: only looks); returns whether there is any. Without threads the page runs while
  // this waits, and also when timeoutMs is 0.
  bool waitForInput(int timeoutMs) { return waitFor(timeoutMs, false); }
  // The same for typed bytes alone.
  bool waitForTyped(int timeoutMs) { return waitFor(timeoutMs, true); }
  // Gives the page a moment to show what has changed (without threads the program
  // yields to it; with threads the page shows it anyway).
  void yieldToPage();
  // Moves the bytes typed so far into `into`.
  void takeTyped(std::string& into);
  // The pointer as the next poll sees it: the oldest press or release not yet seen, else
  // where it is now.
  PointerState takePointer();
  // Drops the bytes typed and not taken yet.
  void discardTyped();
  void write(std::string_view utf8);
  void setTitle(std::string_view text);
  void screenChanged();
  void showGraphics(bool showing);
  // The screen whose pixels the page shows (640 x 480 palette indices, row by row).
  void setScreen(const Screen* screen);
  const uint8_t* pixels();
  void end();

 private:
  // A pointer state the program has not seen; a press or release is kept until it has.
  struct PointerEvent {
    PointerState state;
    bool buttonChanged;
  };
  static constexpr std::size_t kMaxPointerEvents = 64;

  // In page_wait_threads.cpp or page_wait_single.cpp, as the build runs.
  bool waitFor(int timeoutMs, bool typedOnly);
  bool inputWaiting(bool typedOnly) const { return !typed_.empty() || (!typedOnly && !pointerEvents_.empty()); }

  std::mutex mutex_;
  std::condition_variable inputArrived_;
  std::string typed_;
  std::deque<PointerEvent> pointerEvents_;
  PointerState pointer_;  // the last state the program took
  std::string output_;
  std::string title_ = "apfel";
  uint32_t titleVersion_ = 1;
  double titleChangedMs_ = 0;
  uint32_t screenVersion_ = 0;
  bool graphics_ = false;
  bool ended_ = false;
  const Screen* screen_ = nullptr;
};

// The one link of this program, which the page's calls reach.
PageLink& pageLink();

}  // namespace apfel
