// The manager's commands that open other dialogs from the frame grid: the plot-setting
// editor ("驱动模板") and the output options ("生成选项").
#include "cadplugin/core/acorel_commands.h"
#include "cadplugin/core/cad_application.h"
#include "cadplugin/core/plugin_folders.h"
#include "cadplugin/core/tool_windows.h"
#include "cadplugin/tools/batch_plot/dlg_confidel_cmd.h"
#include "cadplugin/tools/batch_plot/dlg_vantor_mult_plot.h"
#include "platform/profile/profile.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kToolSettingsFile = "TLVantorPlotSet.ini";

bool SettingIsOne(const std::string& setting) {
  return setting == "1";
}

}  // namespace

void CDlgVantorMultPlot::OnDriverTemplate() {
  if (m_bBusy)
    return;
  (void)EnsureDocument(m_module.host);
  CModuleResourceBracket resources(m_module.host);
  // The editor is the command AcorelPlotDriver's; the manager's own sets are not reloaded.
  for (const CAcorelCommand& command : AcorelCommandTable())
    if (std::string_view(command.name) == "AcorelPlotDriver" && command.handler != nullptr)
      command.handler();
}

void CDlgVantorMultPlot::OnOutputOptions() {
  if (m_bBusy)
    return;
  CPlotCheckSettings& s = m_module.plotCheck;
  CConfidelCmd dialog(hwnd());
  dialog.m_bSplitEnabled = SettingIsOne(s.ShowSplitFile);
  dialog.m_bPdfEnabled = SettingIsOne(s.CreatePdf);
  dialog.m_bDwfEnabled = SettingIsOne(s.CreateDwf);
  dialog.m_bPltEnabled = SettingIsOne(s.CreatePlt);
  dialog.m_bSplit = s.bCreateDwg;
  dialog.m_bPdf = s.bCreatePdf;
  dialog.m_bDwf = s.bCreateDwf;
  dialog.m_bPlt = s.bCreatePlt;
  dialog.m_bSetLtScale = m_bSetLtScale;
  dialog.m_dLtScale = m_dLtScale;
  dialog.m_bOnlyMissing = s.OnlyPrnNotCrDwg;
  dialog.m_bSaveAfterEach = s.AfterPrnToSave;
  dialog.m_bSaveAfterEachEnabled = SettingIsOne(m_strShowBtnSave);
  if (dialog.do_modal() != ui::IDOK)
    return;
  s.bCreateDwg = dialog.m_bSplit != 0;
  s.bCreatePdf = dialog.m_bPdf != 0;
  s.bCreateDwf = dialog.m_bDwf != 0;
  s.bCreatePlt = dialog.m_bPlt != 0;
  m_bSetLtScale = dialog.m_bSetLtScale;
  m_dLtScale = dialog.m_dLtScale;
  s.OnlyPrnNotCrDwg = dialog.m_bOnlyMissing;
  s.AfterPrnToSave = dialog.m_bSaveAfterEach;
  // A folder that refuses the write leaves the values in force all the same.
  const std::filesystem::path file = GetModuleFolder() / kToolSettingsFile;
  (void)platform::profile::write_string(file, "Setting", "OnlyPrnNotCrDwg",
                                        std::to_string(s.OnlyPrnNotCrDwg));
  (void)platform::profile::write_string(file, "Setting", "AfterPrnToSave",
                                        std::to_string(s.AfterPrnToSave));
}
