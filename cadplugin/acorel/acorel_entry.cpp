// The plug-in's entry point: start-up on load, clean-up on unload; every other message
// is ignored, and the answer is always success.
#include "cadplugin/acorel/command_handlers.h"
#include "cadplugin/core/startup/acorel_module.h"
#include "cadplugin/tools/batch_plot/dlg_vantor_mult_plot.h"
#include "platform/fs/folders.h"
#include "platform/fs/pending_file.h"

namespace cad = platform::cad;

extern "C" int acrxEntryPoint(int message, void* packet) {
  if (message == cad::kInitAppMsg) {
    InstallAcorelCommandHandlers();
    InitPlugin(cad::host_of(packet));
    // What plot runs killed before their files' renames left in the result folder. Best
    // effort: how many went tells nobody anything, and what stays is swept at the next start.
    (void)platform::fs::remove_abandoned_temp_files(platform::fs::temp_folder() / kResultFolderName,
                                                    platform::fs::kAbandonedTempFileAge);
  } else if (message == cad::kUnloadAppMsg)
    UnloadPlugin();
  return cad::kRetOK;
}
