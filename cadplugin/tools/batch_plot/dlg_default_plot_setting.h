// DlgDefaultPlotSetting (template 39112 "批量设置打印参数"): one plot-setting set per output
// kind PLT, PDF and DWF, each row shown only while its output is "1", and "编辑设置" on the
// set the caller preselected. The editor's "默认" chooses the default sets with it, the
// manager's batch settings the sets of the ticked frames. The caller fills the members,
// runs do_modal and reads them back after IDOK.
// Thread: the host's UI thread.
#pragma once

#include <string>
#include <vector>

#include "cadplugin/tools/plot_set.h"
#include "platform/ui/dialogs/dialog.h"

class CAcorelModule;
namespace platform::ui {
class ComboBox;
}

inline constexpr int IDD_DEFAULT_PLOT_SETTING = 39112;
inline constexpr int IDC_DPS_PLT_GROUP = 39242;
inline constexpr int IDC_DPS_PDF_GROUP = 39244;
inline constexpr int IDC_DPS_DWF_GROUP = 39265;
inline constexpr int IDC_DPS_PLT_LIST = 39266;
inline constexpr int IDC_DPS_PDF_LIST = 39245;
inline constexpr int IDC_DPS_DWF_LIST = 39247;
// "编辑设置" of PLT, PDF and DWF, in this dialog and in the frame edit.
inline constexpr int IDC_EDIT_PLT_SET = 40015;
inline constexpr int IDC_EDIT_PDF_SET = 40016;
inline constexpr int IDC_EDIT_DWF_SET = 40017;

class DlgDefaultPlotSetting : public platform::ui::Dialog {
 public:
  // `module`: the plug-in whose output switches decide the rows; null takes the loaded one.
  explicit DlgDefaultPlotSetting(CAcorelModule* module = nullptr,
                                 platform::ui::Hwnd parent = platform::ui::kNoWindow);

  std::vector<std::string> SetNames;
  std::string PltSetName, PdfSetName, DwfSetName;
  PlotSet* PltSet = nullptr;  // the caller's records, edited in place; may be null
  PlotSet* PdfSet = nullptr;
  PlotSet* DwfSet = nullptr;
  int PltSetEdited = 0, PdfSetEdited = 0, DwfSetEdited = 0;
  int HideEditButtons = 0;

  void SetModule(CAcorelModule* module) { m_pModule = module; }

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_command(int id, int notice) override;

 private:
  // The names as the caller gave them, for the edit buttons' rule.
  std::string m_givenPlt, m_givenPdf, m_givenDwf;
  CAcorelModule* m_pModule;
};

// The helpers the set dialogs share.
// The list emptied and filled with `names` in their order, `selected` chosen (none when
// it is not among them).
void FillSetNameList(platform::ui::ComboBox* list, const std::vector<std::string>& names,
                     const std::string& selected);
// The chosen entry, "" when none.
std::string ChosenSetName(const platform::ui::ComboBox* list);
// Moves the control up by `pixels`, keeping its size.
void MoveControlUp(platform::ui::Dialog& dialog, int id, int pixels);
void HideControl(platform::ui::Dialog& dialog, int id);
// Runs the editor in select mode on `set`: 1 when it handed the set back with OK. Defined
// beside the editor (dlg_plot_setting.cpp), which opens this dialog in turn: declared
// here, it keeps the two headers from including each other.
int EditSetInSelectMode(CAcorelModule* module, PlotSet* set, platform::ui::Hwnd parent);
// A kind's "编辑设置" is enabled only while its list shows the name the caller gave.
void FollowSetChoice(platform::ui::Dialog& dialog, int listId, int buttonId,
                     const std::string& given);
