/*
 * Keeps what the program and the page exchange behind one mutex. Input travels inwards: typed
 * bytes and pointer events queue up, the condition variable wakes a waiting program, and the take
 * methods remove them. Output travels outwards: text collects until the page takes it, while title
 * and screen changes raise counters the page can compare with the value it last saw.
 */
#include "platform/web/page_link.h"

#include <emscripten.h>

#include <algorithm>

#include "platform/dimensions.h"

namespace apfel {

namespace {

// The page's clock in milliseconds, the same on every thread: performance.now() counts from
// the start of each worker, its time origin says when that was.
EM_JS(double, pageClockMs, (), { return performance.timeOrigin + performance.now(); });

}  // namespace

void PageLink::typed(std::string_view utf8) {
  {
    const std::lock_guard lock(mutex_);
    typed_ += utf8;
  }
  // Notified after the lock is released, so the woken thread need not block on the mutex at once.
  inputArrived_.notify_all();
}

void PageLink::pointer(int x, int y, bool leftButton) {
  // Positions off the canvas are pulled to its edge: with a width of 640, x = 700 becomes 639.
  const PointerState state{static_cast<int16_t>(std::clamp(x, 0, kScreenWidth - 1)),
                           static_cast<int16_t>(std::clamp(y, 0, kScreenHeight - 1)), leftButton};
  {
    const std::lock_guard lock(mutex_);
    // The newest queued state is the one to compare with; an empty queue falls back to the state
    // last taken.
    const PointerState& last = pointerEvents_.empty() ? pointer_ : pointerEvents_.back().state;
    const bool buttonChanged = state.leftButton != last.leftButton;
    // Press, move, move leaves two entries: the press stands, the first move gets its own entry
    // and the second overwrites it.
    if (!buttonChanged && !pointerEvents_.empty() && !pointerEvents_.back().buttonChanged) {
      // A move after a move: only where the pointer is now counts.
      pointerEvents_.back().state = state;
    } else if (pointerEvents_.size() < kMaxPointerEvents) {
      pointerEvents_.push_back({state, buttonChanged});
    }
  }
  inputArrived_.notify_all();
}

void PageLink::takeOutput(std::string& into) {
  const std::lock_guard lock(mutex_);
  into += output_;
  output_.clear();
}

uint32_t PageLink::titleVersion() {
  const std::lock_guard lock(mutex_);
  return titleVersion_;
}

std::string PageLink::title() {
  const std::lock_guard lock(mutex_);
  return title_;
}

double PageLink::titleChangedMs() {
  const std::lock_guard lock(mutex_);
  return titleChangedMs_;
}

uint32_t PageLink::screenVersion() {
  const std::lock_guard lock(mutex_);
  return screenVersion_;
}

bool PageLink::graphicsShowing() {
  const std::lock_guard lock(mutex_);
  return graphics_;
}

bool PageLink::ended() {
  const std::lock_guard lock(mutex_);
  return ended_;
}

bool PageLink::tell(std::string_view line) {
  const std::lock_guard lock(mutex_);
  if (!graphics_ && !ended_) return false;
  // The dialogue and every notice end their lines, and so does the shutdown's clearing.
  output_ += line;
  output_ += '\n';
  return true;
}

void PageLink::takeTyped(std::string& into) {
  const std::lock_guard lock(mutex_);
  into += typed_;
  typed_.clear();
}

PointerState PageLink::takePointer() {
  const std::lock_guard lock(mutex_);
  // One event leaves per call, so a press and a release queued between two polls are seen by
  // separate polls; with nothing queued the last state is repeated.
  if (!pointerEvents_.empty()) {
    pointer_ = pointerEvents_.front().state;
    pointerEvents_.pop_front();
  }
  return pointer_;
}

void PageLink::discardTyped() {
  const std::lock_guard lock(mutex_);
  typed_.clear();
}

void PageLink::write(std::string_view utf8) {
  const std::lock_guard lock(mutex_);
  output_ += utf8;
}

void PageLink::setTitle(std::string_view text) {
  const std::lock_guard lock(mutex_);
  // An unchanged title keeps its version and time.
  if (title_ == text) return;
  title_.assign(text);
  ++titleVersion_;
  titleChangedMs_ = pageClockMs();
}

void PageLink::screenChanged() {
  const std::lock_guard lock(mutex_);
  ++screenVersion_;
}

void PageLink::showGraphics(bool showing) {
  const std::lock_guard lock(mutex_);
  graphics_ = showing;
  ++screenVersion_;
}

void PageLink::setScreen(const Screen* screen) {
  const std::lock_guard lock(mutex_);
  screen_ = screen;
}

const uint8_t* PageLink::pixels() {
  const std::lock_guard lock(mutex_);
  return screen_ != nullptr ? screen_->pixels().data() : nullptr;
}

void PageLink::end() {
  const std::lock_guard lock(mutex_);
  ended_ = true;
}

PageLink& pageLink() {
  // C++ runs this initialisation once, even if two threads make the first call together.
  static PageLink link;
  return link;
}

}  // namespace apfel
