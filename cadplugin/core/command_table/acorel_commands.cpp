/*
 * Keeps the plug-in's command table, registers it with the host and holds the handlers built in
 * the core. The table is filled in two steps: the core's own handlers stand in it from the start,
 * and SetAcorelCommandHandler adds the others. RegisterAcorelCommands then reads it once, so
 * handlers must be set before it runs. Command handlers take no arguments and therefore reach
 * their data through the module returned by Acorel().
 */
#include "cadplugin/core/command_table/acorel_commands.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/dialogs/message_boxes.h"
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

// A view of the live table, not a copy: handlers set later show through it.
std::span<const CAcorelCommand> AcorelCommandTable() {
  return g_commands;
}

bool SetAcorelCommandHandler(std::string_view name, void (*handler)()) {
  for (CAcorelCommand& row : g_commands) {
    // The name must match in case too. A handler the row already has is replaced.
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
    // A refused row is reported and the loop goes on, so one failure does not cost the commands
    // behind it.
    if (!added.ok())
      host.print(added.error().message + "\n");
  }
}

// The path, ids and view text must be in the module's lastCommand before this command runs, since
// the host passes a handler nothing.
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
  // Does nothing until the palette set has been created; it is not created here.
  if (module != nullptr && module->paletteSet != nullptr)
    module->paletteSet->show(true);
}

void CmdCADShowHelp() {
  const std::filesystem::path help = GetModuleFolder() / kHelpFile;
  // No help file ships with this build: asked for, its absence is told, not passed over.
  std::error_code error;
  // The error_code form does not throw. A path that cannot be examined also counts as no file and
  // leads to the message.
  if (!std::filesystem::is_regular_file(help, error)) {
    ShowAppMsgBox("使用帮助文件未安装：" + help.string(),
                  platform::ui::MB_OK | platform::ui::MB_ICONINFORMATION);
    return;
  }
  platform::shell::ShellOpen open;
  open.verb = "open";
  open.file = help.string();
  open.show = platform::shell::kShowNormal;
  if (platform::Result<void> opened = platform::shell::shell_execute(open); !opened.ok()) {
    // The failure is printed through the module's host, so without a module it goes untold.
    if (CAcorelModule* module = Acorel())
      module->host.print("\n错误：无法打开使用帮助文件" + help.string() + "：" +
                         opened.error().message + "\n");
  }
}
