// The program flow: start-up dialogue, first window, screen set-up, pointer check, the
// render-and-zoom loop and the shutdown, on the program-wide state.
#pragma once

#include <cstdint>
#include <functional>

#include "fractal/complex.h"
#include "fractal/kernel.h"
#include "fractal/picture_threads.h"
#include "fractal/view.h"
#include "platform/services.h"
#include "zoom/overlay.h"
#include "zoom/zoom_phase.h"

namespace apfel {

// Program-wide state: exactly one instance, zero at start.
struct ProgramState {
  int16_t depth = 0;
  Complex z0;
  Complex t;  // scratch; receives z0^2 at start-up
  View view;
  int16_t running = 0;  // -1 while the main loop goes on
  Registers inRegs;
  Registers outRegs;
  OverlayBlock overlayBlock{};
  ZoomCorners corners;
};

// Told of every picture once it is complete, before its zoom phase starts.
class PictureObserver {
 public:
  virtual ~PictureObserver() = default;
  // The state holds the picture's View (step included) and, from the second picture on,
  // the corners of the zoom that led to it. Returns quickly: the zoom phase waits.
  virtual void pictureComplete(const ProgramState& state) = 0;
};

// In place of the dialogue's answers: a run that continues from a picture, with its depth
// and z0 and the window it shows.
struct ProgramStart {
  int16_t depth = 0;
  Complex z0;
  // The first picture's window (its step is derived as for every picture). It may end the
  // run with the FatalError ("Overflow") that the zooms to it would have ended it with.
  std::function<View()> window;
};

// Runs the whole program on the services; returns only by exception (ProgramExit,
// ProgramBreak, InputEnded, ScreenClosed or FatalError). The kernel computes the picture
// rows on the threads (with one, on the program thread itself); every service call is
// made on the program thread. The observer, if given, is told of each complete picture.
// With a start the dialogue is not asked.
void runProgram(Services& services, ProgramState& state, PictureThreads& threads, Kernel kernel = referenceKernel,
                PictureObserver* observer = nullptr, const ProgramStart* start = nullptr);

// The entry's frame around runProgram, where every end the services hand over is made:
// after Ctrl-C at a prompt ("*Break*" after the typed text) or a fatal error's report
// (line end, message, line end at the cursor) it runs the closing step (a line end, "Hit
// any key to return to system", the wait for a key, a line end, unless nobody waits at
// the screen); the end of input ends the program at once; a closed window, at any time,
// the shutdown to the 80 x 25 text screen. It ends the program through the services and
// returns the exit code, always 0.
int runApfel(Services& services, ProgramState& state, PictureThreads& threads, Kernel kernel = referenceKernel,
             PictureObserver* observer = nullptr, const ProgramStart* start = nullptr);

}  // namespace apfel
