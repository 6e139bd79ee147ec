/*
 * Shows up to three rows, each with a list of set names and an edit button, and closes the gap
 * left by a row whose output is switched off. Init remembers the names given by the caller, hides
 * or fills the rows, and sets the buttons; the exchange later writes the chosen names back. Each
 * edit button works on a record fixed by the caller, so it is tied to the given name and not to
 * the current choice. The free functions do the list, move and hide work.
 */
#include "cadplugin/tools/batch_plot/dlg_default_plot_setting.h"

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/tools/batch_plot/tool_pictures.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/data_exchange.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

constexpr ui::Uint kDefaultSetChild = win::WS_CHILD | win::WS_VISIBLE;

ui::DialogTemplate DefaultPlotSettingTemplate() {
  ui::DialogTemplate d;
  d.caption = "批量设置打印参数";
  d.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;
  d.font_face = "MS Shell Dlg";
  d.rect = ui::DluRect{0, 0, 250, 140};
  const ui::Uint list = kDefaultSetChild | ui::WS_TABSTOP | ui::CBS_DROPDOWNLIST | ui::WS_VSCROLL;
  const ui::Uint button = kDefaultSetChild | ui::WS_TABSTOP;
  struct Row {
    const char* title;
    int group, list, edit, top;
  };
  // Tops lie 35 units apart and a group is 30 high, leaving a gap of 5. For PDF at 42, the list
  // sits at 53 and the button at 52.
  const Row rows[] = {
      {"PLT打印设置", IDC_DPS_PLT_GROUP, IDC_DPS_PLT_LIST, IDC_EDIT_PLT_SET, 7},
      {"PDF打印设置", IDC_DPS_PDF_GROUP, IDC_DPS_PDF_LIST, IDC_EDIT_PDF_SET, 42},
      {"DWF打印设置", IDC_DPS_DWF_GROUP, IDC_DPS_DWF_LIST, IDC_EDIT_DWF_SET, 77},
  };
  for (const Row& r : rows) {
    d.controls.push_back({"Button", r.title, r.group, kDefaultSetChild | ui::BS_GROUPBOX,
                          ui::DluRect{7, r.top, 236, 30}});
    d.controls.push_back({"ComboBox", "", r.list, list, ui::DluRect{14, r.top + 11, 160, 13}});
    d.controls.push_back(
        {"Button", "编辑设置", r.edit, button, ui::DluRect{182, r.top + 10, 54, 14}});
  }
  d.controls.push_back(
      {"Button", "确定", ui::IDOK, button | ui::BS_DEFPUSHBUTTON, ui::DluRect{132, 119, 50, 14}});
  d.controls.push_back({"Button", "取消", ui::IDCANCEL, button, ui::DluRect{193, 119, 50, 14}});
  return d;
}

// Returns the id so that the constructor can register and name the template in one base
// initializer; find_dialog keeps a second dialog from registering it again.
int RegisterDefaultPlotSettingTemplate() {
  if (!ui::find_dialog(IDD_DEFAULT_PLOT_SETTING))
    ui::register_dialog(IDD_DEFAULT_PLOT_SETTING, DefaultPlotSettingTemplate());
  return IDD_DEFAULT_PLOT_SETTING;
}

}  // namespace

void FillSetNameList(ui::ComboBox* list, const std::vector<std::string>& names,
                     const std::string& selected) {
  if (list == nullptr)
    return;
  list->reset_content();
  // Stays CB_ERR when no name matches, which leaves the list without a choice. With names A, B, B
  // and selected B, the first B wins. The index is taken while filling, so it holds only if later
  // entries are added behind it, as in a list without sorting.
  int chosen = ui::CB_ERR;
  for (const std::string& name : names) {
    const int at = list->add_string(name);
    if (chosen == ui::CB_ERR && name == selected)
      chosen = at;
  }
  list->set_cur_sel(chosen);
}

std::string ChosenSetName(const ui::ComboBox* list) {
  if (list == nullptr || list->cur_sel() < 0)
    return {};
  return list->item_text(list->cur_sel());
}

// Works in pixels, as control rectangles do, not in dialog units. Top and bottom move together to
// keep the height; a missing control is skipped.
void MoveControlUp(ui::Dialog& dialog, int id, int pixels) {
  if (ui::Control* control = dialog.item(id)) {
    ui::Rect r = control->rect();
    r.top -= pixels;
    r.bottom -= pixels;
    control->move(r);
  }
}

void HideControl(ui::Dialog& dialog, int id) {
  if (ui::Control* control = dialog.item(id))
    control->show(false);
}

// Nothing chosen reads as "", so the button is then enabled only if the given name is empty too.
void FollowSetChoice(ui::Dialog& dialog, int listId, int buttonId, const std::string& given) {
  if (ui::Control* button = dialog.item(buttonId))
    button->enable(ChosenSetName(dialog.item_as<ui::ComboBox>(listId)) == given);
}

DlgDefaultPlotSetting::DlgDefaultPlotSetting(CAcorelModule* module, ui::Hwnd parent)
    : Dialog(RegisterDefaultPlotSettingTemplate(), parent), m_pModule(module) {}

bool DlgDefaultPlotSetting::on_init_dialog() {
  Dialog::on_init_dialog();
  SetOkCancelPictures(*this);
  // The fallback is local: m_pModule stays as the caller set it, and that member is what the edit
  // buttons pass on.
  CAcorelModule* module = m_pModule ? m_pModule : Acorel();
  static const CPlotCheckSettings kNone;
  const CPlotCheckSettings& s = module ? module->plotCheck : kNone;
  // Must be taken before an exchange saves new choices into the three names, because
  // FollowSetChoice compares against the names as given.
  m_givenPlt = PltSetName;
  m_givenPdf = PdfSetName;
  m_givenDwf = DwfSetName;
  auto heightOf = [this](int id) {
    const ui::Control* control = item(id);
    return control ? control->rect().height() : 0;
  };
  if (s.CreatePlt != "1") {
    for (int id : {IDC_DPS_PLT_GROUP, IDC_DPS_PLT_LIST, IDC_EDIT_PLT_SET})
      HideControl(*this, id);
    // The shift is the hidden group's height plus 8 pixels for the gap. A group 49 pixels high
    // moves the rows below by 57. The PDF step adds its own shift, so with both rows hidden and
    // equally high, DWF rises by 114.
    const int shift = heightOf(IDC_DPS_PLT_GROUP) + 8;
    for (int id : {IDC_DPS_PDF_GROUP, IDC_DPS_PDF_LIST, IDC_EDIT_PDF_SET, IDC_DPS_DWF_GROUP,
                   IDC_DPS_DWF_LIST, IDC_EDIT_DWF_SET})
      MoveControlUp(*this, id, shift);
  } else {
    FillSetNameList(item_as<ui::ComboBox>(IDC_DPS_PLT_LIST), SetNames, PltSetName);
  }
  if (s.CreatePdf != "1") {
    for (int id : {IDC_DPS_PDF_GROUP, IDC_DPS_PDF_LIST, IDC_EDIT_PDF_SET})
      HideControl(*this, id);
    const int shift = heightOf(IDC_DPS_PDF_GROUP) + 8;
    for (int id : {IDC_DPS_DWF_GROUP, IDC_DPS_DWF_LIST, IDC_EDIT_DWF_SET})
      MoveControlUp(*this, id, shift);
  } else {
    FillSetNameList(item_as<ui::ComboBox>(IDC_DPS_PDF_LIST), SetNames, PdfSetName);
  }
  // DWF is the last row, so hiding it leaves no row to move up.
  if (s.CreateDwf != "1") {
    for (int id : {IDC_DPS_DWF_GROUP, IDC_DPS_DWF_LIST, IDC_EDIT_DWF_SET})
      HideControl(*this, id);
  } else {
    FillSetNameList(item_as<ui::ComboBox>(IDC_DPS_DWF_LIST), SetNames, DwfSetName);
  }
  if (HideEditButtons != 0)
    for (int id : {IDC_EDIT_PLT_SET, IDC_EDIT_PDF_SET, IDC_EDIT_DWF_SET})
      HideControl(*this, id);
  const std::pair<int, const PlotSet*> edits[] = {
      {IDC_EDIT_DWF_SET, DwfSet}, {IDC_EDIT_PDF_SET, PdfSet}, {IDC_EDIT_PLT_SET, PltSet}};
  // A kind without a record has nothing to edit, so its button starts disabled. Enabling a button
  // in a hidden row does not make it show.
  for (const auto& [id, set] : edits)
    if (ui::Control* button = item(id))
      button->enable(set != nullptr);
  return true;
}

void DlgDefaultPlotSetting::do_data_exchange(ui::DataExchange& dx) {
  // Only a kind whose list was filled: a hidden kind keeps its name, which the editor's
  // "保存" would otherwise write back empty.
  const std::pair<int, std::string*> kinds[] = {{IDC_DPS_PLT_LIST, &PltSetName},
                                                {IDC_DPS_PDF_LIST, &PdfSetName},
                                                {IDC_DPS_DWF_LIST, &DwfSetName}};
  for (const auto& [id, name] : kinds) {
    auto* list = item_as<ui::ComboBox>(id);
    if (list == nullptr || list->count() == 0)
      continue;
    // Saving a filled list with no choice stores "". A given name that is not in SetNames
    // therefore becomes empty unless the user picks an entry.
    if (dx.saving())
      *name = ChosenSetName(list);
    else
      list->set_cur_sel(list->find_exact(*name));
  }
}

bool DlgDefaultPlotSetting::on_command(int id, int notice) {
  if (notice == ui::CBN_SELCHANGE) {
    switch (id) {
      case IDC_DPS_PLT_LIST:
        // Compares with the name given at the start, since PltSet still points to that one record
        // whatever the list shows. Choosing another name disables the button; going back to the
        // given name enables it again.
        FollowSetChoice(*this, id, IDC_EDIT_PLT_SET, m_givenPlt);
        return true;
      case IDC_DPS_PDF_LIST:
        FollowSetChoice(*this, id, IDC_EDIT_PDF_SET, m_givenPdf);
        return true;
      case IDC_DPS_DWF_LIST:
        FollowSetChoice(*this, id, IDC_EDIT_DWF_SET, m_givenDwf);
        return true;
      default:
        break;
    }
  }
  // A selection change from some other list also ends here, as it is not a click, and is reported
  // as not handled.
  if (notice != ui::BN_CLICKED)
    return false;
  switch (id) {
    case IDC_EDIT_PLT_SET:
      // The flag is raised only when the editor hands the set back, and nothing here clears it.
      // The record is edited in place at once, so leaving this dialog with Cancel does not undo
      // the edit or the flag.
      if (EditSetInSelectMode(m_pModule, PltSet, hwnd()))
        PltSetEdited = 1;
      return true;
    case IDC_EDIT_PDF_SET:
      if (EditSetInSelectMode(m_pModule, PdfSet, hwnd()))
        PdfSetEdited = 1;
      return true;
    case IDC_EDIT_DWF_SET:
      if (EditSetInSelectMode(m_pModule, DwfSet, hwnd()))
        DwfSetEdited = 1;
      return true;
    default:
      return false;
  }
}
