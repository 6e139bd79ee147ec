/*
 * Shows the dialog that picks one plot-setting set for each of three output kinds. The template is
 * built in code and registered the first time a dialog is constructed. The behaviour of the rows
 * lies in one SetChoice, which is given each row's control ids and the addresses of this dialog's
 * public members; initialisation, data exchange and commands are passed on to it. The caller must
 * therefore fill the members before running the dialog and read them from the same object
 * afterwards.
 */
#include "cadplugin/tools/batch_plot/plot_sets/dlg_default_plot_setting.h"

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/tools/batch_plot/pictures/tool_pictures.h"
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
  const Row rows[] = {
      {"PLT打印设置", IDC_DPS_PLT_GROUP, IDC_DPS_PLT_LIST, IDC_EDIT_PLT_SET, 7},
      {"PDF打印设置", IDC_DPS_PDF_GROUP, IDC_DPS_PDF_LIST, IDC_EDIT_PDF_SET, 42},
      {"DWF打印设置", IDC_DPS_DWF_GROUP, IDC_DPS_DWF_LIST, IDC_EDIT_DWF_SET, 77},
  };
  // The rows are 35 units apart and 30 high, so the last one ends at 107, above the OK and Cancel
  // buttons at 119. List and button sit 11 and 10 units below the top of their frame.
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

// Called while the base class is being initialised, so the template is known before Dialog
// receives its id. The look-up keeps a second dialog from registering it again.
int RegisterDefaultPlotSettingTemplate() {
  if (!ui::find_dialog(IDD_DEFAULT_PLOT_SETTING))
    ui::register_dialog(IDD_DEFAULT_PLOT_SETTING, DefaultPlotSettingTemplate());
  return IDD_DEFAULT_PLOT_SETTING;
}

}  // namespace

// The rows hold addresses of this object's own members, so values the caller sets after
// construction are still seen. A copied or moved dialog would carry rows that point into the old
// object. The public members are declared before m_choice and so exist when their addresses are
// used.
DlgDefaultPlotSetting::DlgDefaultPlotSetting(CAcorelModule* module, ui::Hwnd parent)
    : Dialog(RegisterDefaultPlotSettingTemplate(), parent),
      m_pModule(module),
      m_choice(*this, module,
               {SetChoiceRow{IDC_DPS_PLT_LIST,
                             IDC_EDIT_PLT_SET,
                             {IDC_DPS_PLT_GROUP, IDC_DPS_PLT_LIST, IDC_EDIT_PLT_SET},
                             &PltSetName,
                             &PltSet,
                             &PltSetEdited},
                SetChoiceRow{IDC_DPS_PDF_LIST,
                             IDC_EDIT_PDF_SET,
                             {IDC_DPS_PDF_GROUP, IDC_DPS_PDF_LIST, IDC_EDIT_PDF_SET},
                             &PdfSetName,
                             &PdfSet,
                             &PdfSetEdited},
                SetChoiceRow{IDC_DPS_DWF_LIST,
                             IDC_EDIT_DWF_SET,
                             {IDC_DPS_DWF_GROUP, IDC_DPS_DWF_LIST, IDC_EDIT_DWF_SET},
                             &DwfSetName,
                             &DwfSet,
                             &DwfSetEdited}}) {}

bool DlgDefaultPlotSetting::on_init_dialog() {
  Dialog::on_init_dialog();
  SetOkCancelPictures(*this);
  // Without a given or loaded plug-in, a default-constructed settings object takes its place, so
  // the rows can still be set up.
  CAcorelModule* module = m_pModule ? m_pModule : Acorel();
  static const CPlotCheckSettings kNone;
  m_choice.Show(module ? module->plotCheck : kNone, SetNames, 1);
  // Read only here, so the caller has to set it before the dialog runs. The editor sets it because
  // it hands over names but no records to edit.
  if (HideEditButtons != 0)
    m_choice.HideEdits();
  m_choice.EnableEditsWithRecords();
  return true;
}

void DlgDefaultPlotSetting::do_data_exchange(ui::DataExchange& dx) {
  // Only a kind whose list was filled: a hidden kind keeps its name, which the editor's
  // "保存" would otherwise write back empty.
  m_choice.Exchange(dx.saving());
}

// The answer is the choice's alone; the base class's handler is not called from here.
bool DlgDefaultPlotSetting::on_command(int id, int notice) {
  return m_choice.OnCommand(id, notice);
}
