#include "app/save_reports.h"

#include <string>
#include <vector>

#include "platform/dimensions.h"

namespace apfel {

void SaveReportingServices::plotPixel(int16_t x, int16_t y, int16_t colour) {
  services_.plotPixel(x, y, colour);
  // A picture takes long at a great depth: the previous one's report need not wait.
  if (x == kScreenWidth - 1) tellNewReports();
}

KeyString SaveReportingServices::readKey() {
  tellNewReports();
  return services_.readKey();
}

void SaveReportingServices::callInterrupt(int16_t& number, const Registers& in, Registers& out) {
  tellNewReports();
  services_.callInterrupt(number, in, out);
}

void SaveReportingServices::setWindowTitle(std::string_view text) {
  // The program sets a title while a picture is rendered and once it is complete, both
  // before the picture is handed over to the saver.
  title_ = WindowTitle(text);
  titled_ = saver_.pictures() + 1;
  services_.setWindowTitle(text);
}

void SaveReportingServices::tellNewReports() {
  if (saver_.reportCount() == told_) return;
  const std::vector<SaveReport> reports = saver_.reports(told_);
  told_ += reports.size();
  for (const SaveReport& report : reports) {
    services_.showNotice("apfel: " + report.line);
    if (report.picture == titled_ && !report.note.empty()) {
      WindowTitle marked = title_;
      marked.addNote(report.note);
      services_.setWindowTitle(marked.text());
    }
  }
}

}  // namespace apfel
