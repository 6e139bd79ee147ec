// VistrelTest: shows the browser control outside the CAD program, on the platform's start
// page. No command line; it stores nothing.
#include "controltest/vistreltest_dlg.h"
#include "platform/com/runtime.h"

int main() {
  platform::com::ApartmentScope apartment;
  controltest::RegisterVistrelTestResources();
  controltest::CVistrelTestDlg dialog(controltest::ReadStartSettings(controltest::SettingsFile()));
  dialog.do_modal();
  return 0;
}
