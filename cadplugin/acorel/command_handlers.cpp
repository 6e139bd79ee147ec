#include "cadplugin/acorel/command_handlers.h"

#include "cadplugin/core/acorel_commands.h"
#include "cadplugin/tools/batch_plot/vantor_plot_command.h"
#include "cadplugin/tools/dwg_check/dlg_dwg_check.h"
#include "cadplugin/tools/dwg_edit/dwg_edit_commands.h"

namespace {

struct ExternalHandler {
  const char* name;
  void (*handler)();
};

// One row per command built outside the core, by its name in the table.
constexpr ExternalHandler kExternalHandlers[] = {
    {"AcorelVantorPlot", &CmdAcorelVantorPlot},
    {"AcorelDwgEdit", &CmdAcorelDwgEdit},
    {"AcorelFlowDwgEdit", &CmdAcorelFlowDwgEdit},
    {"CommandDwgCheck", &CmdCommandDwgCheck},
};

}  // namespace

void InstallAcorelCommandHandlers() {
  for (const ExternalHandler& row : kExternalHandlers) {
    if (row.handler != nullptr)
      (void)SetAcorelCommandHandler(row.name, row.handler);
  }
}
