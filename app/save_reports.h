// The services as the program flow uses them while its pictures are saved: what the
// saver has to tell is told at once, on the program thread, where the user is looking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/picture_saver.h"
#include "app/window_title.h"
#include "platform/forwarding_services.h"

namespace apfel {

// Forwards every call to the services it wraps. Whenever the program polls (the pointer,
// the keyboard, the end of a row of a picture) it first looks for new reports of the
// saver: each is shown as a notice, "apfel: picture 2 not saved: ...", and a picture
// that could not be saved while its own title shows gets the note behind its title,
// "apfel  60  ...  width 2.8  not saved: disk full". Between reports a poll costs one
// atomic load and allocates nothing.
class SaveReportingServices final : public ForwardingServices {
 public:
  SaveReportingServices(Services& services, PictureSaver& saver) : ForwardingServices(services), saver_(saver) {}

  void plotPixel(int16_t x, int16_t y, int16_t colour) override;
  KeyString readKey() override;
  void callInterrupt(int16_t& number, const Registers& in, Registers& out) override;
  void setWindowTitle(std::string_view text) override;

 private:
  void tellNewReports();

  PictureSaver& saver_;
  std::size_t told_ = 0;  // reports shown so far
  WindowTitle title_;     // the title last set
  int titled_ = 0;        // the picture that title belongs to
};

}  // namespace apfel
