#include "cadplugin/acorel/command_handlers.h"

#include "cadplugin/commands/insert_commands.h"
#include "cadplugin/core/acorel_commands.h"
#include "cadplugin/tools/dwg_dir/dlg_dwg_dir_cr.h"
#include "cadplugin/tools/dwg_dir/dwg_dir_command.h"

namespace {

struct ExternalHandler {
  const char* name;
  void (*handler)();
};

// One row per command built outside the core, by its name in the table.
constexpr ExternalHandler kExternalHandlers[] = {
    {"CADInsertDwgBlock", &CmdCADInsertDwgBlock},
    {"CADInsertDwgLibBlock", &CmdCADInsertDwgLibBlock},
    {"AcorelGetDwgDir", &CmdAcorelGetDwgDir},
    {"AcorelCrDwgDir", &CmdAcorelCrDwgDir},
};

}  // namespace

void InstallAcorelCommandHandlers() {
  for (const ExternalHandler& row : kExternalHandlers) {
    if (row.handler != nullptr)
      (void)SetAcorelCommandHandler(row.name, row.handler);
  }
}
