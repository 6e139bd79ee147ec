/*
 * Runs the plot-setting editor as a modal dialog, provided a drawing is open or can be made; the
 * command entry does nothing when no module is loaded.
 */
#include "cadplugin/tools/batch_plot/plot_sets/plot_driver_command.h"

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/dialogs/tool_windows.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "cadplugin/tools/batch_plot/plot_sets/dlg_plot_setting.h"

void RunPlotDriver(CAcorelModule& module) {
  if (!EnsureDocumentOrSay(module.host))
    return;
  // Declared before the editor, so it is destroyed after it and covers the dialog's whole life.
  CModuleResourceBracket resources(module.host);
  DlgPlotSetting editor(&module);
  (void)editor.do_modal();  // the editor saves and tells on its own
}

void CmdAcorelPlotDriver() {
  if (CAcorelModule* module = Acorel())
    RunPlotDriver(*module);
}
