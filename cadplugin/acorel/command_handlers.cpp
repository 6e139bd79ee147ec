/*
 * Connects functions written outside the core to the core's command table, which knows its
 * commands by name. A constant array pairs each name with a function, and the install function
 * walks it once and registers the pairs. A new outside command needs its header here and a row in
 * the array.
 */
#include "cadplugin/acorel/command_handlers.h"

#include "cadplugin/commands/dlg_make_ref.h"
#include "cadplugin/commands/frame_commands.h"
#include "cadplugin/commands/insert_commands.h"
#include "cadplugin/commands/pick_commands.h"
#include "cadplugin/commands/ref_command.h"
#include "cadplugin/commands/title_block_update.h"
#include "cadplugin/core/command_table/acorel_commands.h"
#include "cadplugin/core/palette/palette_handlers.h"
#include "cadplugin/tools/batch_plot/plot_sets/plot_driver_command.h"
#include "cadplugin/tools/batch_plot/vantor_plot_command.h"
#include "cadplugin/tools/dwg_check/dlg_dwg_check.h"
#include "cadplugin/tools/dwg_dir/dlg_dwg_dir_cr.h"
#include "cadplugin/tools/dwg_dir/dwg_dir_command.h"
#include "cadplugin/tools/dwg_edit/dwg_edit_commands.h"

namespace {

// The name is matched as text at run time, so a misspelled one still compiles.
struct ExternalHandler {
  const char* name;
  void (*handler)();
};

// One row per command built outside the core, by its name in the table.
constexpr ExternalHandler kExternalHandlers[] = {
    {"AcorelVantorPlot", &CmdAcorelVantorPlot},
    {"AcorelPlotDriver", &CmdAcorelPlotDriver},
    {"CADInsertDwgBlock", &CmdCADInsertDwgBlock},
    {"CADInsertDwgLibBlock", &CmdCADInsertDwgLibBlock},
    {"CADRefDwgFile", &CmdCADRefDwgFile},
    {"CADInsertTK", &CmdCADInsertTK},
    {"CADShowAbout", &CmdCADShowAbout},
    {"CADOffLayer", &CmdCADOffLayer},
    {"CADGrayRef", &CmdCADGrayRef},
    {"CADGrayLayer", &CmdCADGrayLayer},
    {"CADGlostEnt", &CmdCADGlostEnt},
    {"CADGlostLayerEnts", &CmdCADGlostLayerEnts},
    {"CADMakeEntity", &CmdCADMakeEntity},
    {"CADInitLayer", &CmdCADInitLayer},
    {"AcorelDwgEdit", &CmdAcorelDwgEdit},
    {"AcorelFlowDwgEdit", &CmdAcorelFlowDwgEdit},
    {"CommandDwgCheck", &CmdCommandDwgCheck},
    {"AcorelGetDwgDir", &CmdAcorelGetDwgDir},
    {"AcorelCrDwgDir", &CmdAcorelCrDwgDir},
};

}  // namespace

void InstallAcorelCommandHandlers() {
  // The title block updater is no named command, so it has a setter of its own and no row in the
  // array.
  SetTitleBlockUpdateHandler(&UpdateTitleBlocks);
  for (const ExternalHandler& row : kExternalHandlers) {
    // A row with a null handler is passed over and leaves the table's entry as it was.
    if (row.handler != nullptr)
      (void)SetAcorelCommandHandler(row.name, row.handler);  // every name is a row of the table
  }
}
