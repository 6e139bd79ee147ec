#include "cadplugin/commands/insert_commands.h"

#include <string>
#include <system_error>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/drawing/cad_folders.h"
#include "cadplugin/core/drawing/cad_work_operate.h"
#include "cadplugin/core/drawing/work_operate_blocks.h"
#include "platform/fs/folders.h"

namespace {

// Takes the record's path, leaving it empty.
std::string TakeLastPath(CAcorelModule& module) {
  std::string path;
  path.swap(module.lastCommand.path);
  return path;
}

}  // namespace

void CmdCADInsertDwgBlock() {
  if (CAcorelModule* module = Acorel())
    InsertDwgBlock(*module);
}

void CmdCADInsertDwgLibBlock() {
  if (CAcorelModule* module = Acorel())
    InsertDwgLibBlock(*module);
}

void InsertDwgBlock(CAcorelModule& module) {
  if (module.lastCommand.path.empty())
    return;
  const std::string path = TakeLastPath(module);
  CCADWorkOperate operate(module);
  // The insert tells its own failures and a cancel needs no word; the zoom shows what the
  // drawing holds either way, and one that fails leaves the view as it was.
  (void)operate.InsertDwgInteractive(path, 1);
  (void)AcadZoomExtents(module.host);
}

void InsertDwgLibBlock(CAcorelModule& module) {
  if (module.lastCommand.path.empty())
    return;
  // Without a drawing the insert cannot run: the download stays for the next one.
  if (acorel_blocks::WorkingDatabase(module.host) == nullptr) {
    module.host.print("\n错误：没有打开的图纸，无法插入图纸.\n");
    return;
  }
  const std::string path = TakeLastPath(module);
  CCADWorkOperate operate(module);
  (void)operate.InsertDwgInteractive(path, 0);  // tells its own failures; a cancel needs no word
  // The download is deleted also after a cancel; a file the user keeps elsewhere stays.
  if (IsDownloadedCopy(path)) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
}

bool IsDownloadedCopy(const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::path folder =
      std::filesystem::weakly_canonical(platform::fs::temp_folder(), error);
  if (error)
    return false;
  const std::filesystem::path parent = std::filesystem::weakly_canonical(file, error).parent_path();
  return !error && !folder.empty() && parent == folder;
}
