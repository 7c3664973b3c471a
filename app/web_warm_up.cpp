#include "app/web_warm_up.h"

#include <exception>
#include <memory>

#include "fractal/view.h"
#include "platform/screen_services.h"

namespace apfel {

namespace {

// The first window at this depth: long enough a run for the browser to compile the
// kernel's loops fully (a fraction of a second on the threads).
constexpr int16_t kWarmUpDepth = 1000;

// A screen nobody sees, which the warm-up's picture is plotted on.
class UnseenScreen final : public ScreenServices {
 public:
  void inputValues(std::string_view, std::span<const InputTarget>) override {}
  KeyString readKey() override { return {}; }
  bool attended() const override { return false; }
  void awaitKey() override {}

 protected:
  int16_t resetPointer() override { return 0; }
  PointerState pointerStatus() override { return {}; }
};

void computeUnseen(PictureThreads& threads, Kernel kernel) {
  try {
    const auto screen = std::make_unique<UnseenScreen>();
    View view = firstView(Complex{});
    threads.render(*screen, view, Complex{}, kWarmUpDepth, kernel);
  } catch (const std::exception&) {
    // Threads that cannot start fail the program's first picture as well, where it is told.
  }
}

}  // namespace

WarmUp::WarmUp(PictureThreads& threads, Kernel kernel) {
#if defined(__EMSCRIPTEN_PTHREADS__)
  thread_ = std::jthread([&threads, kernel] { computeUnseen(threads, kernel); });
#else
  computeUnseen(threads, kernel);
#endif
}

void WarmUp::wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace apfel
