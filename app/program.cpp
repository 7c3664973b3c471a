#include "app/program.h"

#include <array>
#include <string_view>

#include "app/window_title.h"
#include "platform/dimensions.h"

namespace apfel {

namespace {

constexpr std::string_view kPlainTitle = "apfel";

void startUp(Services& services, ProgramState& state, const ProgramStart* start) {
  fillOverlayBlock(state.overlayBlock);

  if (start == nullptr) {
    const std::array<InputTarget, 1> depthTarget{&state.depth};
    services.inputValues("Rechentiefe", depthTarget);
    const std::array<InputTarget, 2> z0Targets{&state.z0.re, &state.z0.im};
    services.inputValues("Konstante z0 (Real, Imagin\x84r)", z0Targets);
  } else {
    state.depth = start->depth;
    state.z0 = start->z0;
  }

  complexMul(state.z0, state.z0, state.t);
  state.view = start == nullptr ? firstView(state.t) : start->window();

  services.setGraphicsMode();
  state.inRegs.ax = kPointerReset;
  int16_t interrupt = kPointerInterrupt;
  services.callInterrupt(interrupt, state.inRegs, state.outRegs);
  if (state.outRegs.ax != -1) {
    services.setTextMode();
    services.printText("Keine Maus f\x81r Zoom vorhanden!");
    services.endProgram();
  }
  state.running = -1;
}

// The end after Esc, and when the window is closed: the text screen of 80 x 25.
[[noreturn]] void shutDown(Services& services) {
  services.setTextMode();
  services.setTextSize(kTextColumns, kTextRows);
  services.endProgram();
  throw ProgramExit{};  // the services end the program; a compiler need not see it through a virtual call
}

// After "*Break*" or a fatal error's report: unless nobody waits at the screen, the user
// is asked for a key before the program ends.
[[noreturn]] void closingStep(Services& services) {
  if (services.attended()) {
    services.showText("\n");
    services.showText("Hit any key to return to system");
    services.awaitKey();
    services.showText("\n");
  }
  services.endProgram();
  throw ProgramExit{};  // the services end the program; a compiler need not see it through a virtual call
}

// At the cursor, on whatever screen shows.
[[noreturn]] void reportFatal(Services& services, std::string_view message) {
  services.showText("\n");
  services.showText(message);
  services.showText("\n");
  services.fatalShown(message);
  closingStep(services);
}

}  // namespace

void runProgram(Services& services, ProgramState& state, PictureThreads& threads, Kernel kernel,
                PictureObserver* observer, const ProgramStart* start) {
  startUp(services, state, start);
  while (state.running != 0) {
    // The title tells where the picture on screen lies only once it is complete.
    services.setWindowTitle(kPlainTitle);
    threads.render(services, state.view, state.z0, state.depth, kernel);
    services.setWindowTitle(WindowTitle(state.depth, state.view).text());
    if (observer != nullptr) observer->pictureComplete(state);
    runZoomPhase(ZoomContext{services, state.overlayBlock, state.corners, state.view, state.running,
                             state.inRegs, state.outRegs});
  }
  shutDown(services);
}

int runApfel(Services& services, ProgramState& state, PictureThreads& threads, Kernel kernel,
             PictureObserver* observer, const ProgramStart* start) {
  try {
    try {
      try {
        runProgram(services, state, threads, kernel, observer, start);
      } catch (const ProgramBreak&) {
        // Right after the typed text, with no line end before it.
        services.showText("*Break*");
        closingStep(services);
      } catch (const FatalError& error) {
        reportFatal(services, error.what());
      } catch (const InputEnded&) {
        services.endProgram();
      }
    } catch (const ScreenClosed&) {
      // While the program ran or while its closing step waited for a key.
      shutDown(services);
    }
  } catch (const ProgramExit&) {
  }
  return 0;
}

}  // namespace apfel
