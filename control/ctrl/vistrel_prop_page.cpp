/*
 * Fills the skin list in a fixed order and exchanges the selected index as the control's Skin
 * property.
 */
#include "control/ctrl/vistrel_prop_page.h"

#include "control/module/vistrel_ids.h"
#include "control/module/vistrel_module_usage.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/resources.h"

namespace control {

CVistrelPropPage::CVistrelPropPage()
    : platform::com::PropertyPageBase(ModuleUsage(), IDD_PROPPAGE_VISTREL,
                                      platform::ui::load_string(IDS_VISTREL_PPG_CAPTION)) {}

void CVistrelPropPage::on_init_page(platform::ui::Dialog& dialog) {
  if (auto* combo = dialog.item_as<platform::ui::ComboBox>(IDC_SKIN_COMBO)) {
    // The position is the stored number: the third text is saved as 2, so reordering the list
    // changes what saved numbers mean.
    for (const char* skin : {"白色样式", "灰白样式", "深色样式"})
      combo->add_string(skin);
  }
}

void CVistrelPropPage::do_data_exchange(platform::ui::DataExchange& dx) {
  ddp_cb_index(dx, IDC_SKIN_COMBO, m_nSkin, "Skin");
}

}  // namespace control
