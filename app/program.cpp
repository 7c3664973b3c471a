#include "app/program.h"

#include <array>

namespace apfel {

namespace {

// The base window before the shift by -z0^2: binary32 constants -2.8, 2.8 and 2.1.
constexpr float kBaseXMin = -2.8f;
constexpr float kBaseXMax = 2.8f;
constexpr float kBaseYMax = 2.1f;

constexpr int16_t kPointerInterrupt = 0x33;

void startUp(Services& services, ProgramState& state) {
  fillOverlayBlock(state.overlayBlock);

  const std::array<InputTarget, 1> depthTarget{&state.depth};
  services.inputValues("Rechentiefe", depthTarget);
  const std::array<InputTarget, 2> z0Targets{&state.z0.re, &state.z0.im};
  services.inputValues("Konstante z0 (Real, Imagin\x84r)", z0Targets);

  complexMul(state.z0, state.z0, state.t);
  state.view = firstView(state.t);

  services.setGraphicsMode();
  state.inRegs.ax = 0;
  int16_t interrupt = kPointerInterrupt;
  services.callInterrupt(interrupt, state.inRegs, state.outRegs);
  if (state.outRegs.ax != -1) {
    services.setTextMode();
    services.printText("Keine Maus f\x81r Zoom vorhanden!");
    services.endProgram();
  }
  state.running = -1;
}

}  // namespace

View firstView(const Complex& t) {
  View view;
  view.xMin = storeRounded(static_cast<long double>(kBaseXMin) - t.re);
  view.xMax = storeRounded(static_cast<long double>(kBaseXMax) - t.re);
  view.yMax = storeRounded(static_cast<long double>(kBaseYMax) - t.im);
  return view;
}

void runProgram(Services& services, ProgramState& state, RowKernel kernel, PictureObserver* observer) {
  startUp(services, state);
  while (state.running != 0) {
    renderPicture(services, state.view, state.z0, state.depth, kernel);
    if (observer != nullptr) observer->pictureComplete(state);
    runZoomPhase(ZoomContext{services, state.overlayBlock, state.corners, state.view, state.running,
                             state.inRegs, state.outRegs});
  }
  services.setTextMode();
  services.setTextSize(80, 25);
  services.endProgram();
}

int runApfel(Services& services, ProgramState& state, RowKernel kernel, PictureObserver* observer) {
  try {
    runProgram(services, state, kernel, observer);
  } catch (const ProgramExit&) {
  } catch (const FatalError& error) {
    try {
      services.reportFatal(error.what());
    } catch (const ProgramExit&) {
    }
  }
  return 0;
}

}  // namespace apfel
