// The compare plug-in's state while it is loaded: the engine (made on first use), the
// synchronised-view manager, the editor reactor and its ZOOM skip counter, the message
// hook and the module's folder. One instance lives from kInitAppMsg to kUnloadAppMsg.
// Thread: the host's UI thread.
#pragma once

#include <memory>
#include <string>

#include "compare/engine/compare_engine.h"
#include "compare/plugin/cad_compare_host.h"
#include "compare/plugin/sync_view_events.h"
#include "compare/plugin/sync_view_manager.h"

namespace platform::cad {
class Host;
}

inline constexpr const char* kDiffModuleName = "Corvix2013-x64.arx";

struct DiffModule {
  explicit DiffModule(platform::cad::Host& host);

  // The single engine, made when first asked for.
  CCompareEngine& Engine();

  platform::cad::Host& host;
  // The folder of the module's file, with a trailing separator.
  std::string moduleFolder;
  CSyncViewManager syncViews;
  // ZOOM ends the editor reactor lets pass (raised by the difference walk).
  int zoomSkips = 0;
  CCadCompareHost compareHost;
  std::unique_ptr<CCompareEngine> engine;
  std::unique_ptr<ArxDbgEditorReactor1> reactor;
  int hook = 0;
};

// The loaded module's state; null outside kInitAppMsg .. kUnloadAppMsg.
DiffModule* LoadedDiffModule();

// The nine commands of group "CADDIFF", in their order.
void RegisterDiffCommands(DiffModule& module);
void RemoveDiffCommands(DiffModule& module);
