// VistrelTest: shows the browser control outside the CAD program, on the platform's start
// page. No command line; it stores nothing.
#include <cstdio>
#include <utility>

#include "controltest/vistreltest_dlg.h"
#include "platform/com/runtime.h"

int main() {
  platform::com::ApartmentScope apartment;
  controltest::RegisterVistrelTestResources();
  controltest::StartSettings settings = controltest::ReadStartSettings(controltest::SettingsFile());
  // The window has no place for them: the person who wrote the file reads them here.
  for (const std::string& line : settings.ignored)
    std::fprintf(stderr, "vistreltest: %s\n", line.c_str());
  controltest::CVistrelTestDlg dialog(std::move(settings));
  dialog.do_modal();
  return 0;
}
