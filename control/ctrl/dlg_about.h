// CDlgAbout: the control's About box, with the module's version text.
// Thread: the control's UI thread.
#pragma once

#include "platform/ui/dialogs/dialog.h"

namespace control {

class CDlgAbout : public platform::ui::Dialog {
 public:
  explicit CDlgAbout(platform::win::Hwnd owner);

 protected:
  bool on_init_dialog() override;
};

}  // namespace control
