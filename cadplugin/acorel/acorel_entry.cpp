// The plug-in's entry point: start-up on load, clean-up on unload; every other message
// is ignored, and the answer is always success.
#include "cadplugin/acorel/command_handlers.h"
#include "cadplugin/core/acorel_module.h"

namespace cad = platform::cad;

extern "C" int acrxEntryPoint(int message, void* packet) {
  if (message == cad::kInitAppMsg) {
    InstallAcorelCommandHandlers();
    InitPlugin(cad::host_of(packet));
  } else if (message == cad::kUnloadAppMsg)
    UnloadPlugin();
  return cad::kRetOK;
}
