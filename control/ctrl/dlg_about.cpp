/*
 * Writes the version label before the base class finishes the dialog's initialisation; when no
 * version text is found, the label is the bare word without a trailing space.
 */
#include "control/ctrl/dlg_about.h"

#include "control/module/module_version.h"
#include "control/module/vistrel_app.h"
#include "control/module/vistrel_ids.h"

namespace control {

CDlgAbout::CDlgAbout(platform::win::Hwnd owner) : platform::ui::Dialog(IDD_DLG_ABOUT, owner) {}

bool CDlgAbout::on_init_dialog() {
  const std::string version = GetModuleVersionText(GetControlModulePath());
  set_item_text(IDC_ABOUT_VERSION, version.empty() ? "版本" : "版本 " + version);
  return platform::ui::Dialog::on_init_dialog();
}

}  // namespace control
