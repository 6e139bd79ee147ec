// CVistrelPropPage: the control's property page 3200 "常规": the skin combo box, which
// exchanges the control's "Skin" property, and a field and a check box that are shown
// and exchange nothing.
// Thread: the host's UI thread.
#pragma once

#include "platform/com/property_page_base.h"

namespace control {

class CVistrelPropPage final : public platform::com::PropertyPageBase {
 public:
  CVistrelPropPage();

 protected:
  void on_init_page(platform::ui::Dialog& dialog) override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;

 private:
  int m_nSkin = 0;
};

}  // namespace control
