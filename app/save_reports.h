// The services as the program flow uses them while its pictures are saved: what the
// saver has to tell is told at once, on the program thread, where the user is looking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "app/picture_saver.h"
#include "app/window_title.h"
#include "platform/services.h"

namespace apfel {

// Forwards every call to the services it wraps. Whenever the program polls (the pointer,
// the keyboard, the end of a row of a picture) it first looks for new reports of the
// saver: each is shown as a notice, "apfel: picture 2 not saved: ...", and a picture
// that could not be saved while its own title shows gets the note behind its title,
// "apfel  60  ...  width 2.8  not saved: disk full". Between reports a poll costs one
// atomic load and allocates nothing.
class SaveReportingServices final : public Services {
 public:
  SaveReportingServices(Services& services, PictureSaver& saver) : services_(services), saver_(saver) {}

  void setGraphicsMode() override { services_.setGraphicsMode(); }
  void setTextMode() override { services_.setTextMode(); }
  void setTextSize(int16_t columns, int16_t rows) override { services_.setTextSize(columns, rows); }
  void plotPixel(int16_t x, int16_t y, int16_t colour) override;
  void putBlockXor(int16_t x, int16_t y, std::span<const uint16_t> block) override {
    services_.putBlockXor(x, y, block);
  }
  void locate(int16_t row, int16_t column) override { services_.locate(row, column); }
  void printText(std::string_view text) override { services_.printText(text); }
  void inputValues(std::string_view prompt, std::span<const InputTarget> targets) override {
    services_.inputValues(prompt, targets);
  }
  KeyString readKey() override;
  void callInterrupt(int16_t& number, const Registers& in, Registers& out) override;
  void setWindowTitle(std::string_view text) override;
  void showNotice(std::string_view line) override { services_.showNotice(line); }
  [[noreturn]] void endProgram() override;
  [[noreturn]] void reportFatal(std::string_view message) override;

 private:
  void tellNewReports();

  Services& services_;
  PictureSaver& saver_;
  std::size_t told_ = 0;  // reports shown so far
  WindowTitle title_;     // the title last set
  int titled_ = 0;        // the picture that title belongs to
};

}  // namespace apfel
