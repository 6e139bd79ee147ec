/*
 * Starts the batch plot manager as a modeless window owned by the module state, one at a time.
 * Settings and the batch list must be in place before the batch file can matter, so the command
 * stops early without them. The manager is then filled in two steps: settings and file lists
 * before its window is made, InitManager after it is shown.
 */
#include "cadplugin/tools/batch_plot/vantor_plot_command.h"

#include <system_error>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/dialogs/tool_windows.h"
#include "cadplugin/core/palette/project_settings.h"
#include "cadplugin/tools/batch_plot/batch/batch_input.h"
#include "cadplugin/tools/batch_plot/dlg_vantor_mult_plot.h"
#include "platform/ui/dialogs/resources.h"

namespace fs = std::filesystem;
namespace win = platform::win;

void CmdAcorelVantorPlot() {
  CAcorelModule* module = Acorel();
  if (module == nullptr || !LoadCmdSetIni(*module))
    return;
  const fs::path folder = GetAppDataFolder();
  if (ReadBatchFileCount(folder / kCmdDataFileName) == 0) {
    module->host.print("\n无打印文件信息.\n");
    return;
  }
  CModuleResourceBracket resources(module->host);
  if (CDlgVantorMultPlot* open = VantorMultPlot()) {
    if (open->hwnd())
      (void)win::set_foreground_window(open->hwnd());  // behind, it works all the same
    return;
  }
  FreeClosedVantorMultPlot();
  const win::Hwnd mainFrame = module->host.main_window();
  // The module owns the manager from here on; the reference stays valid because moving the
  // unique_ptr does not move the object.
  auto owned = std::make_unique<CDlgVantorMultPlot>(*module, mainFrame);
  CDlgVantorMultPlot& manager = *owned;
  module->plotManager = std::move(owned);
  const CPlotCheckSettings& s = module->plotCheck;
  manager.m_run.m_strShowBtnSave = s.ShowBtnSave;
  manager.m_strShowBtnAuto = s.ShowBtnAuto;
  manager.m_strBarCodeShowNum = s.BarCodeShowNum;
  std::error_code ec;
  // Results of a check take precedence: the four file lists then stay empty. An error while
  // testing for the file counts as no results.
  if (fs::exists(folder / kResultDataFileName, ec)) {
    manager.m_bWithCheckResults = 1;
  } else {
    for (CBatchEntry& entry : ReadBatchEntries(folder / kCmdDataFileName)) {
      // The four arrays run in parallel: index i in each describes the same file.
      manager.m_batch.m_arrFileNames.push_back(std::move(entry.name));
      manager.m_batch.m_arrLocalFiles.push_back(std::move(entry.localFile));
      manager.m_batch.m_arrFileIds.push_back(std::move(entry.fileId));
      manager.m_batch.m_arrFileVers.push_back(std::move(entry.fileVer));
    }
  }
  if (!manager.create_modeless().ok()) {
    // Kept, the object would leave the manager busy for good: the client could never hand
    // over another batch.
    module->plotManager.reset();
    return;
  }
  manager.set_text(platform::ui::load_string(39039));
  const win::Rect frame = win::get_window_rect(mainFrame);
  const win::Rect placed = PlaceToolWindow(frame, manager.rect());
  (void)win::move_window(manager.hwnd(), placed);  // unmoved, it opens where it was made
  manager.show(true);
  manager.InitManager();
}
