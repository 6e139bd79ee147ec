// The command CommandDwgCheck: one check window at a time.
#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/dialogs/tool_windows.h"
#include "cadplugin/core/palette/project_settings.h"
#include "cadplugin/tools/dwg_check/dlg_dwg_check.h"
#include "platform/win/windows.h"

namespace win = platform::win;

void CmdCommandDwgCheck() {
  CAcorelModule* module = Acorel();
  if (module == nullptr || !LoadCmdSetIni(*module))
    return;
  CModuleResourceBracket bracket(module->host);
  RetiredCheckWindow().reset();
  if (!module->dwgCheckWindow) {
    auto made = std::make_unique<CDlgDwgCheck>(*module, module->host.main_window());
    CDlgDwgCheck* window = made.get();
    module->dwgCheckWindow = std::move(made);
    if (!window->create_modeless().ok() || window->hwnd() == win::kNoWindow) {
      // A window that was never made must not keep the slot: the palette would answer
      // busy until the host ends.
      module->dwgCheckWindow.reset();
      return;
    }
    const win::Rect place = PlaceToolWindow(win::get_window_rect(module->host.main_window()),
                                            win::get_window_rect(window->hwnd()));
    // A window that does not move opens where it was made.
    (void)win::set_window_pos(window->hwnd(), win::HWND_TOP, place, win::SWP_NOZORDER);
    window->show(true);
    window->LoadFileList();
    return;
  }
  if (CDlgDwgCheck* window = DwgCheckWindow();
      window != nullptr && window->hwnd() != win::kNoWindow)
    (void)platform::ui::set_focus(window->hwnd());  // the open window works without the keys
}
