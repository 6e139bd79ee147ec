#include "cadplugin/core/command_table/acorel_commands.h"

#include <array>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/drawing/cad_work_operate.h"
#include "platform/cad/host/command_stack.h"
#include "platform/cad/host/palettes.h"
#include "platform/shell/shell.h"

namespace cad = platform::cad;

namespace {

constexpr int M = cad::kCmdModal;
constexpr int T = cad::kCmdTransparent;

// Not const: rows built outside the core get their handler from the module.
std::array<CAcorelCommand, 22> g_commands = {{
    {"CADOpenDwgFile", M, &CmdCADOpenDwgFile},
    {"AcorelVantorPlot", T, nullptr},
    {"AcorelPlotDriver", T, nullptr},
    {"AcorelGetDwgDir", T, nullptr},
    {"AcorelCrDwgDir", T, nullptr},
    {"AcorelDwgEdit", T, nullptr},
    {"AcorelFlowDwgEdit", T, nullptr},
    {"CommandDwgCheck", T, nullptr},
    {"CADInsertDwgBlock", M, nullptr},
    {"CADInsertDwgLibBlock", M, nullptr},
    {"CADRefDwgFile", M, nullptr},
    {"CADInsertTK", M, nullptr},
    {"CADShowDC", M, &CmdCADShowDC},
    {"CADShowAbout", M, nullptr},
    {"CADShowHelp", T, &CmdCADShowHelp},
    {"CADOffLayer", T, nullptr},
    {"CADGrayRef", T, nullptr},
    {"CADGrayLayer", T, nullptr},
    {"CADGlostEnt", T, nullptr},
    {"CADGlostLayerEnts", T, nullptr},
    {"CADMakeEntity", T, nullptr},
    {"CADInitLayer", M, nullptr},
}};

constexpr const char* kHelpFile = "Help.chm";

}  // namespace

std::span<const CAcorelCommand> AcorelCommandTable() {
  return g_commands;
}

bool SetAcorelCommandHandler(std::string_view name, void (*handler)()) {
  for (CAcorelCommand& row : g_commands) {
    if (name == row.name) {
      row.handler = handler;
      return true;
    }
  }
  return false;
}

void RegisterAcorelCommands(cad::Host& host) {
  for (const CAcorelCommand& row : g_commands) {
    if (row.handler == nullptr)
      continue;
    platform::Result<void> added = host.commands().add_command(kAcorelCommandGroup, row.name,
                                                               row.name, row.flags, row.handler);
    if (!added.ok())
      host.print(added.error().message + "\n");
  }
}

void CmdCADOpenDwgFile() {
  CAcorelModule* module = Acorel();
  if (module == nullptr)
    return;
  const CLastCommand& last = module->lastCommand;
  CCADWorkOperate operate(*module);
  operate.OpenDwgFile(last.path, last.nFileId, last.nPrjId, last.nDirId, last.arg, last.text);
}

void CmdCADShowDC() {
  CAcorelModule* module = Acorel();
  if (module != nullptr && module->paletteSet != nullptr)
    module->paletteSet->show(true);
}

void CmdCADShowHelp() {
  platform::shell::ShellOpen open;
  open.verb = "open";
  open.file = (GetModuleFolder() / kHelpFile).string();
  open.show = platform::shell::kShowNormal;
  // As on Windows, a missing help file is not looked for first and its failure not told.
  (void)platform::shell::shell_execute(open);
}
