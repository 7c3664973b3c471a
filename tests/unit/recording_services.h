// A recording double of the services: the scripted backend, with its scripted pointer
// states and keyboard buffer, wrapped so that every call the overlay and the zoom phase
// make is recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/forwarding_services.h"
#include "platform/scripted/scripted_services.h"
#include "zoom/overlay.h"

namespace apfel::fake {

// One call: kind 'L' locate(a = row, b = column), 'T' printText (text), 'P' a put of
// c x d at (a, b) as the header words said at the call, 'I' a pointer call (a = ax),
// 'K' a keyboard check.
struct Call {
  char kind = 0;
  int a = 0, b = 0, c = 0, d = 0;
  std::string text;
  friend bool operator==(const Call&, const Call&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Call& call) {
    out << call.kind << "(" << call.a << "," << call.b << "," << call.c << "," << call.d;
    if (!call.text.empty()) out << ",\"" << call.text << "\"";
    return out << ")";
  }
};

inline Call locateCall(int row, int column) { return {'L', row, column, 0, 0, {}}; }
inline Call printCall(std::string text) { return {'T', 0, 0, 0, 0, std::move(text)}; }
inline Call putCall(int x, int y, int width, int height) { return {'P', x, y, width, height, {}}; }
inline Call pointerCall() { return {'I', 3, 0, 0, 0, {}}; }
inline Call keyCall() { return {'K', 0, 0, 0, 0, {}}; }

// The scripted backend, wrapped so that every call is recorded on its way.
class RecordingServices final : public ForwardingServices {
 public:
  ScriptedServices scripted;
  std::vector<Call> calls;
  // The scripted backend's screen and what it has been scripted with.
  Screen& screen = scripted.screen;
  std::deque<PointerState>& pointer = scripted.pointer;
  std::deque<KeyString>& keyboard = scripted.keyboard;
  std::vector<std::pair<int, KeyString>>& keysAtPoll = scripted.keysAtPoll;

  RecordingServices() : ForwardingServices(scripted) { screen.setGraphicsMode(); }
  RecordingServices(const RecordingServices&) = delete;
  RecordingServices& operator=(const RecordingServices&) = delete;

  // Only the puts, in order.
  std::vector<Call> puts() const {
    std::vector<Call> result;
    for (const Call& call : calls) {
      if (call.kind == 'P') result.push_back(call);
    }
    return result;
  }

  void putBlockXor(int16_t x, int16_t y, std::span<const uint16_t> block) override {
    EXPECT_EQ(block.size(), kOverlayBlockWords) << "every put hands over the whole overlay block";
    calls.push_back(putCall(x, y, static_cast<int16_t>(block[0]), static_cast<int16_t>(block[1])));
    ForwardingServices::putBlockXor(x, y, block);
  }
  void locate(int16_t row, int16_t column) override {
    calls.push_back(locateCall(row, column));
    ForwardingServices::locate(row, column);
  }
  void printText(std::string_view text) override {
    calls.push_back(printCall(std::string(text)));
    ForwardingServices::printText(text);
  }
  void inputValues(std::string_view, std::span<const InputTarget>) override {
    ADD_FAILURE() << "inputValues is not used here";
  }
  KeyString readKey() override {
    calls.push_back(keyCall());
    return ForwardingServices::readKey();
  }
  void callInterrupt(int16_t& number, const Registers& in, Registers& out) override {
    EXPECT_EQ(number, kPointerInterrupt);
    EXPECT_EQ(in.bx | in.cx | in.dx | in.bp | in.si | in.di | in.flags, 0) << "only ax is ever set";
    calls.push_back({'I', in.ax, 0, 0, 0, {}});
    if (in.ax == kPointerStatus) {
      // A loop that should have ended fails here instead of running on.
      if (scripted.pollCount >= 1000) throw std::runtime_error("pointer polled 1000 times");
      if (pointer.empty()) ADD_FAILURE() << "no pointer state scripted";
    }
    ForwardingServices::callInterrupt(number, in, out);
  }
};

// A picture that uses every colour, so that an inversion shows on every pixel.
inline void paintPattern(Screen& screen) {
  for (int16_t y = 0; y < kScreenHeight; ++y) {
    for (int16_t x = 0; x < kScreenWidth; ++x) screen.plotPixel(x, y, static_cast<int16_t>((x * 7 + y * 3) % 16));
  }
}

}  // namespace apfel::fake
