// Services that pass every call on to other services: the base of a decoration that adds
// to a few calls and leaves the rest as they are.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/services.h"

namespace apfel {

class ForwardingServices : public Services {
 public:
  explicit ForwardingServices(Services& services) : services_(services) {}

  void setGraphicsMode() override { services_.setGraphicsMode(); }
  void setTextMode() override { services_.setTextMode(); }
  void setTextSize(int16_t columns, int16_t rows) override { services_.setTextSize(columns, rows); }
  void plotPixel(int16_t x, int16_t y, int16_t colour) override { services_.plotPixel(x, y, colour); }
  void putBlockXor(int16_t x, int16_t y, std::span<const uint16_t> block) override {
    services_.putBlockXor(x, y, block);
  }
  void locate(int16_t row, int16_t column) override { services_.locate(row, column); }
  void printText(std::string_view text) override { services_.printText(text); }
  void showText(std::string_view cp437) override { services_.showText(cp437); }
  void inputValues(std::string_view prompt, std::span<const InputTarget> targets) override {
    services_.inputValues(prompt, targets);
  }
  KeyString readKey() override { return services_.readKey(); }
  void callInterrupt(int16_t& number, const Registers& in, Registers& out) override {
    services_.callInterrupt(number, in, out);
  }
  void setWindowTitle(std::string_view text) override { services_.setWindowTitle(text); }
  void showNotice(std::string_view line) override { services_.showNotice(line); }
  bool attended() const override { return services_.attended(); }
  void awaitKey() override { services_.awaitKey(); }
  void fatalShown(std::string_view message) override { services_.fatalShown(message); }
  // The wrapped services end the program themselves; a compiler need not take a virtual
  // call for one that never returns, so the same end stands behind it.
  [[noreturn]] void endProgram() override {
    services_.endProgram();
    throw ProgramExit{};
  }

 protected:
  Services& services_;
};

}  // namespace apfel
