// DlgDefaultPlotSetting (template 39112 "批量设置打印参数"): one plot-setting set per output
// kind PLT, PDF and DWF, each row shown only while its output is "1", and "编辑设置" on the
// set the caller preselected. The editor's "默认" chooses the default sets with it, the
// manager's batch settings the sets of the ticked frames. The caller fills the members,
// runs do_modal and reads them back after IDOK.
// Thread: the host's UI thread.
#pragma once

#include <string>
#include <vector>

#include "cadplugin/tools/batch_plot/plot_sets/set_choice.h"
#include "cadplugin/tools/plot_set.h"
#include "platform/ui/dialogs/dialog.h"

class CAcorelModule;

inline constexpr int IDD_DEFAULT_PLOT_SETTING = 39112;
inline constexpr int IDC_DPS_PLT_GROUP = 39242;
inline constexpr int IDC_DPS_PDF_GROUP = 39244;
inline constexpr int IDC_DPS_DWF_GROUP = 39265;
inline constexpr int IDC_DPS_PLT_LIST = 39266;
inline constexpr int IDC_DPS_PDF_LIST = 39245;
inline constexpr int IDC_DPS_DWF_LIST = 39247;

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

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_command(int id, int notice) override;

 private:
  CAcorelModule* m_pModule;
  SetChoice m_choice;
};
