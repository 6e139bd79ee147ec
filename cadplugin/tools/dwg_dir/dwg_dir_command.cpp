/*
 * Takes the directory command from its prompt to a visible window. The argument is checked first,
 * so a cancelled or refused prompt leaves the module's project fields and its current window as
 * they were. The settings read after that are kept for the next run. The window is stored in the
 * module and so outlives the command; generation starts later, through the callback given to the
 * window.
 */
#include "cadplugin/tools/dwg_dir/dwg_dir_command.h"

#include "cadplugin/core/base/command_text.h"
#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/base/text_helpers.h"
#include "cadplugin/core/dialogs/tool_windows.h"
#include "cadplugin/tools/dwg_dir/dlg_dwg_dir.h"
#include "cadplugin/tools/dwg_dir/sheet_generator.h"
#include "platform/cad/host/editor.h"
#include "platform/fs/folders.h"

namespace cad = platform::cad;
namespace win = platform::win;

namespace {

// The settings of the last run: a list left empty in the file keeps what it held.
DwgDirSettings& LastDwgDirSettings() {
  static DwgDirSettings settings;
  return settings;
}

}  // namespace

void CmdAcorelCrDwgDir() {
  CAcorelModule* module = Acorel();
  if (module == nullptr)
    return;
  cad::Host& host = module->host;
  std::string answer;
  if (host.editor().get_string(false, "输入参数：", &answer) != cad::kRtNorm)
    return;
  // Both parts go into the command line that hands the directory on.
  if (HasControlCharacter(answer)) {
    host.print(ControlCharacterRefusal("生成图纸目录", answer));
    return;
  }
  const std::vector<std::string> parts = SplitString(answer, "|");
  if (parts.size() != 2) {
    host.print("\n参数错误！\n");
    return;
  }
  const std::filesystem::path folder = GetModuleFolder();
  std::vector<std::string> warnings;
  DwgDirSettings& settings = LastDwgDirSettings();
  settings = ReadDwgDirSettings(folder / kDwgDirIniName, folder, settings, &warnings);
  for (const std::string& warning : warnings)
    host.print(warning);
  module->projectInfo.PMName = settings.prjName;
  module->projectInfo.PMCode = settings.prjCode;

  CModuleResourceBracket resources(host);
  // The old window is destroyed before its successor is built, so the two are never up together.
  module->dwgDirWindow.reset();
  DwgDirContext context{folder, platform::fs::temp_folder(), settings, parts[0], parts[1]};
  auto window = std::make_unique<CDlgDwgDir>(std::move(context), host.main_window());
  // Generation runs after this function has returned, so the callback copies the module pointer
  // and gets the dialog as an argument.
  window->set_generate([module](CDlgDwgDir& dialog) { GenerateSheets(*module, dialog); });
  // Taken before the move, which empties `window` but leaves the object where it is.
  CDlgDwgDir& shown = *window;
  module->dwgDirWindow = std::move(window);
  if (!shown.create_modeless().ok())
    return;
  const win::Rect frame = win::get_window_rect(host.main_window());
  shown.move(PlaceToolWindow(frame, shown.rect()));
  shown.show(true);
}
