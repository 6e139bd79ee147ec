// VistrelTest: shows the browser control outside the CAD program, on the platform's start
// page. No command line; it stores nothing. It ends when its window is closed, and at the
// session's end (SIGTERM, SIGINT) with 0, its browser and the browser's folder gone.
#include <cstdio>
#include <utility>

#include "controltest/session_end.h"
#include "controltest/vistreltest_dlg.h"
#include "platform/com/runtime.h"

int main() {
  platform::com::ApartmentScope apartment;
  controltest::RegisterVistrelTestResources();
  controltest::StartSettings settings = controltest::ReadStartSettings(controltest::SettingsFile());
  // The window has no place for them: the person who wrote the file reads them here.
  for (const std::string& line : settings.ignored)
    std::fprintf(stderr, "vistreltest: %s\n", line.c_str());
  controltest::SessionEndWatch sessionEnd;
  {
    controltest::CVistrelTestDlg dialog(std::move(settings));
    dialog.do_modal();
  }  // the control and its browser go before the watch
  return 0;
}
