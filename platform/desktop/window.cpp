#include "platform/desktop/window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/desktop/window_keys.h"
#include "platform/fatal_error.h"
#include "platform/palette.h"
#include "platform/services.h"

namespace apfel {

namespace {

// The window may be made smaller than the screen (it is then scaled down) and no larger
// than this many times its size, which bounds the memory the presenting takes.
constexpr int kMinimumDivisor = 4;
constexpr int kMaximumScale = 16;

// The video library with the driver the user named, or else the first of its own
// that can show a window here. Drivers that cannot are not even probed: their
// failures would only print on the terminal.
bool openVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
  // The process's signal handlers stay those of the terminal, which restore it.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (std::getenv("SDL_VIDEODRIVER") != nullptr) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
  const char* waylandSocket = std::getenv("WAYLAND_SOCKET");
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (!worthProbing(driver, runtimeDir, waylandDisplay, waylandSocket)) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  }
  return false;
}

}  // namespace

Window::Window(Charset& charset) : charset_(charset) {
  // Screen pixels are scaled as blocks, never smoothed.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (!openVideo()) illegalFunctionCall();

  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  SDL_GetDisplayUsableBounds(0, &usable);
  const int scale = chooseWindowScale(usable.w, usable.h);
  window_ = SDL_CreateWindow("apfel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * scale,
                             kScreenHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  // The size bounds are set before the window is shown: setting them resizes it to the
  // size the library last knew, which would undo a resize made once it shows.
  if (window_ != nullptr) {
    SDL_SetWindowMinimumSize(window_, kScreenWidth / kMinimumDivisor, kScreenHeight / kMinimumDivisor);
    SDL_SetWindowMaximumSize(window_, kScreenWidth * kMaximumScale, kScreenHeight * kMaximumScale);
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
  }
  if (renderer_ != nullptr) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                 kScreenHeight);
  }
  // Whole-number scales while the window holds the screen at least once, so every
  // screen pixel is a square of equal size (see fitScale); the rest is border.
  if (texture_ == nullptr || SDL_RenderSetLogicalSize(renderer_, kScreenWidth, kScreenHeight) != 0 ||
      SDL_RenderSetIntegerScale(renderer_, SDL_TRUE) != 0) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
    illegalFunctionCall();
  }
  const SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
  for (std::size_t i = 0; i < colours_.size(); ++i) {
    const PaletteLevels& level = kPalette[i];
    colours_[i] = SDL_MapRGB(format, levelTo8Bit(level.red), levelTo8Bit(level.green), levelTo8Bit(level.blue));
  }
  SDL_FreeFormat(const_cast<SDL_PixelFormat*>(format));
  SDL_ShowWindow(window_);
  watchDisplay();
}

// The video library stays loaded until the process ends: shutting it down unloads the
// window-system libraries it opened, and what they still hold would then count as lost
// memory for the leak checker of the test build.
Window::~Window() {
  if (display_ != nullptr) {
    // A break found later, with no window left to tell, is let pass as well.
    XSetIOErrorExitHandler(display_, [](Display*, void*) {}, nullptr);
  }
  if (lost_) return;
  SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

uint64_t Window::nowMs() { return SDL_GetTicks64(); }

bool Window::displayReachable() { return openVideo() && !showsNoWindow(SDL_GetCurrentVideoDriver()); }

void Window::fitScale() {
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  // Another program may size the window beyond the bounds its hints ask for; it is
  // brought back before anything is presented at that size.
  const int maxWidth = kScreenWidth * kMaximumScale;
  const int maxHeight = kScreenHeight * kMaximumScale;
  if (width > maxWidth || height > maxHeight) {
    width = std::min(width, maxWidth);
    height = std::min(height, maxHeight);
    SDL_SetWindowSize(window_, width, height);
  }
  // A window smaller than the screen shows all of it scaled down (still square pixels,
  // with a border on one side pair), not a part of it.
  const bool holdsScreen = width >= kScreenWidth && height >= kScreenHeight;
  SDL_RenderSetIntegerScale(renderer_, holdsScreen ? SDL_TRUE : SDL_FALSE);
}

bool Window::refresh(Screen& screen, bool force) {
  if (lost_) return false;
  const Screen::DirtyRows dirty = screen.takeDirtyRows();
  const bool changed = dirty.first <= dirty.last;
  if (changed) upload(screen, dirty.first, dirty.last);
  if (!changed && !repaint_ && !force) return false;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);  // the border
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  repaint_ = false;
  lastPresentMs_ = nowMs();
  return true;
}

void Window::upload(const Screen& screen, int first, int last) {
  const SDL_Rect rows{0, first, kScreenWidth, last - first + 1};
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, &rows, &pixels, &pitch) != 0) return;
  for (int y = first; y <= last; ++y) {
    // Copied byte-wise: the compiler need not know that the texture's rows are aligned.
    uint8_t* out = static_cast<uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y - first) * pitch;
    const std::span<const uint8_t> in = screen.row(y);
    for (std::size_t x = 0; x < kScreenWidth; ++x) {
      std::memcpy(out + x * sizeof(uint32_t), &colours_[in[x] & 0x0F], sizeof(uint32_t));
    }
  }
  SDL_UnlockTexture(texture_);
}

bool Window::pumpEvents(KeyRing& keys, int waitMs) {
  if (lost_) return false;
  SDL_Event event;
  if (waitMs > 0 && SDL_WaitEventTimeout(&event, waitMs) == 1) handle(event, keys);
  while (!lost_ && SDL_PollEvent(&event) == 1) handle(event, keys);
  return !closed_ && !lost_;
}

void Window::handle(const SDL_Event& event, KeyRing& keys) {
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: closed_ = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          fitScale();
          repaint_ = true;
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED: repaint_ = true; break;  // the window system lost the picture
        default: break;
      }
      break;
    case SDL_KEYDOWN: {
      const KeyString key = keyFromWindow(event.key.keysym.sym, event.key.keysym.mod);
      if (!key.empty()) keys.push(key);
      break;
    }
    case SDL_TEXTINPUT: {
      char text[sizeof event.text.text];
      const std::size_t count = charset_.textToCp437(event.text.text, text, sizeof text);
      for (std::size_t i = 0; i < count; ++i) {
        if (static_cast<uint8_t>(text[i]) >= 0x20) keys.push(KeyString::character(text[i]));
      }
      break;
    }
    default:
      break;
  }
}

Window::Pointer Window::pointer() const {
  int x = 0;
  int y = 0;
  const uint32_t buttons = SDL_GetMouseState(&x, &y);
  float logicalX = 0.0f;
  float logicalY = 0.0f;
  SDL_RenderWindowToLogical(renderer_, x, y, &logicalX, &logicalY);
  return {clampToScreen(logicalX, logicalY), (buttons & SDL_BUTTON_LMASK) != 0};
}

void Window::hideSystemPointer() {
  if (!lost_) SDL_ShowCursor(SDL_DISABLE);
}

void Window::watchDisplay() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  display_ = info.info.x11.display;
  // The library's own report of a broken connection would print on the terminal and end
  // the process with status 1. These handlers return instead: the library then fails
  // the call that found the break and every later one, and the window, told so from
  // within it, lets the program end at its next poll through its own flow.
  XSetIOErrorHandler([](Display*) { return 0; });
  XSetIOErrorExitHandler(display_, [](Display*, void* self) { static_cast<Window*>(self)->lost_ = true; }, this);
}

void Window::setTitle(std::string_view text) {
  if (lost_) return;
  // ASCII is valid UTF-8 as it stands; the library wants it terminated.
  std::array<char, kMaxTitle + 1> title{};
  text.copy(title.data(), kMaxTitle);
  SDL_SetWindowTitle(window_, title.data());
}

}  // namespace apfel
