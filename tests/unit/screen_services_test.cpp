// The register contract that every backend shares through ScreenServices, on the
// scripted backend and through the tests' recording double, which wraps it.
#include <gtest/gtest.h>

#include <memory>

#include "platform/scripted/scripted_services.h"
#include "tests/unit/recording_services.h"

namespace apfel {
namespace {

std::unique_ptr<Services> scripted() {
  auto services = std::make_unique<ScriptedServices>();
  services->pointer = {{123, 456, true}};
  return services;
}
std::unique_ptr<Services> recording() {
  auto services = std::make_unique<fake::RecordingServices>();
  services->pointer = {{123, 456, true}};
  return services;
}

struct Backend {
  const char* name;
  std::unique_ptr<Services> (*make)();
  int16_t buttons;
  PointerState pointer;  // what the status call reports
};
const Backend kBackends[] = {
    {"scripted", scripted, 2, {123, 456, true}},
    {"recording", recording, 2, {123, 456, true}},
};

Registers everyRegisterSet() {
  Registers r;
  r.ax = 0x1234;
  r.bx = 0x2345;
  r.cx = 0x3456;
  r.dx = 0x4567;
  r.bp = 0x5678;
  r.si = 0x6789;
  r.di = 0x789A;
  r.flags = -1;
  return r;
}

// The program sets only ax (the recording double checks that), and the result record
// is written whole, by the backend and through the double that wraps it.
TEST(ScreenServices, PointerDriverAnswersAlikeOnTheScriptedBackendAndThroughItsRecordingDouble) {
  for (const Backend& backend : kBackends) {
    SCOPED_TRACE(backend.name);
    const auto services = backend.make();
    Registers in;
    Registers out = everyRegisterSet();
    int16_t number = kPointerInterrupt;
    in.ax = kPointerReset;
    services->callInterrupt(number, in, out);
    EXPECT_EQ(number, kPointerInterrupt);
    EXPECT_EQ(out.ax, -1);
    EXPECT_EQ(out.bx, backend.buttons);
    EXPECT_EQ(out.cx | out.dx | out.bp | out.si | out.di | out.flags, 0);

    out = everyRegisterSet();
    in.ax = kPointerStatus;
    services->callInterrupt(number, in, out);
    EXPECT_EQ(out.ax, kPointerStatus);
    EXPECT_EQ(out.bx, backend.pointer.leftButton ? 1 : 0);
    EXPECT_EQ(out.cx, backend.pointer.x);
    EXPECT_EQ(out.dx, backend.pointer.y);
    EXPECT_EQ(out.bp | out.si | out.di | out.flags, 0);
  }
}

TEST(ScreenServices, RegistersAreLoadedWithTheTakenFlagsAndBadNumbersRefused) {
  for (const Backend& backend : kBackends) {
    if (backend.make == recording) continue;  // it accepts only the program's own calls
    SCOPED_TRACE(backend.name);
    const auto services = backend.make();
    const Registers in = everyRegisterSet();

    Registers reset = in;
    reset.ax = kPointerReset;
    Registers out;
    int16_t number = kPointerInterrupt;
    services->callInterrupt(number, reset, out);
    EXPECT_EQ(out.ax, -1);
    EXPECT_EQ(out.cx, in.cx);
    EXPECT_EQ(out.dx, in.dx);
    EXPECT_EQ(out.bp, in.bp);
    EXPECT_EQ(out.si, in.si);
    EXPECT_EQ(out.di, in.di);
    EXPECT_EQ(static_cast<uint16_t>(out.flags), 0x0FD5u);

    // Another interrupt returns the registers as loaded.
    number = 0x10;
    services->callInterrupt(number, in, out);
    EXPECT_EQ(number, 0x10);
    EXPECT_EQ(out.ax, in.ax);
    EXPECT_EQ(out.bx, in.bx);
    EXPECT_EQ(static_cast<uint16_t>(out.flags), 0x0FD5u);

    for (const int16_t bad : {int16_t{256}, int16_t{-2}, int16_t{0x7FFF}}) {
      Registers untouched;
      untouched.ax = 77;
      number = bad;
      services->callInterrupt(number, in, untouched);
      EXPECT_EQ(number, -1) << bad;
      EXPECT_EQ(untouched.ax, 77) << bad;
    }
  }
}

}  // namespace
}  // namespace apfel
