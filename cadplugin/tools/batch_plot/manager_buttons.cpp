/*
 * Walks one table of control and picture ids and gives each button it finds its picture, the flat
 * look and the hand cursor. A new button gets all three from one more table line.
 */
#include "cadplugin/tools/batch_plot/manager_buttons.h"

#include "cadplugin/tools/batch_plot/manager_ids.h"
#include "cadplugin/tools/batch_plot/pictures/tool_pictures.h"
#include "platform/ui/dialogs/controls_basic.h"

namespace ui = platform::ui;

namespace {

// Buttons of one kind of work share a picture, as the resources do.
constexpr std::pair<int, int> kButtonPictures[] = {
    {IDC_AUTO_FIND, IDI_AUTO_FIND},
    {IDC_SPLIT_FIND, IDI_WINDOW_ADD},
    {IDC_WINDOW_ADD, IDI_WINDOW_ADD},
    {IDC_BATCH_SET, IDB_BATCH_SET},
    {IDC_DELETE_FRAMES, IDB_DELETE},
    {IDC_LOCATE, IDB_LOCATE},
    {IDC_OPTIONS, IDB_OPTIONS},
    {IDC_DRIVER, IDB_PLOT},
    {IDC_PREVIEW, IDB_PREVIEW},
    {IDC_PLOT, IDB_PLOT},
    {ui::IDOK, IDB_SAVE},
    {ui::IDCANCEL, IDB_EXIT},
};

}  // namespace

void SetUpManagerButtons(ui::Dialog& dialog) {
  for (const auto& [id, picture] : kButtonPictures) {
    auto* button = dialog.item_as<ui::Button>(id);
    // An id without a button in this dialog is skipped, so the table may list more than a dialog
    // holds.
    if (button == nullptr)
      continue;
    SetButtonPicture(dialog, id, picture);
    button->set_flat(true);
    button->set_hand_cursor(true);
  }
}
