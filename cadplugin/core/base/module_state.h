// The loaded module's state: one CAcorelModule lives while the plug-in is loaded, and every
// command, the palette, the reactor and the batch tools reach it through Acorel(). Start-up
// and unload (startup/acorel_module.h) make it and end it.
// Thread: the host's UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cadplugin/core/base/client_settings.h"
#include "cadplugin/core/base/opened_files.h"
#include "platform/cad/host/cad_host.h"

// The module's name as the host records what it registers.
inline constexpr const char* kAcorelModuleName = "Acorel2013-x64.arx";
// The command group of the table.
inline constexpr const char* kAcorelCommandGroup = "Acorel";

// The last command record received by the palette; other commands read it as their
// argument.
struct CLastCommand {
  std::string path;
  std::string text;
  std::string arg;
  std::int32_t nFileId = -1;
  std::int32_t nPrjId = -1;
  std::int32_t nDirId = -1;
  std::int32_t nParam = -1;
  // What a closed platform drawing leaves: ids and param -1, path empty.
  void ResetAfterClose();
};

// A tool window the commands create and keep (drawing check, batch plot manager, drawing
// directory). Their windows come with their own commands; until then every slot is null.
class CToolWindow {
 public:
  virtual ~CToolWindow() = default;
};

class CAcorelModule {
 public:
  explicit CAcorelModule(platform::cad::Host& host);
  ~CAcorelModule();
  CAcorelModule(const CAcorelModule&) = delete;
  CAcorelModule& operator=(const CAcorelModule&) = delete;

  platform::cad::Host& host;
  CClientSettings client;
  CLastCommand lastCommand;
  COpenedFiles openedFiles;
  CProjectInfo projectInfo;
  CPlotCheckSettings plotCheck;
  // True while an opening of a drawing runs (a second one is turned away).
  bool opening = false;

  platform::cad::PaletteSet* paletteSet = nullptr;  // owned by the host's palette manager

  std::unique_ptr<CToolWindow> dwgCheckWindow;
  std::unique_ptr<CToolWindow> plotManager;
  std::unique_ptr<CToolWindow> dwgDirWindow;
};

// The loaded module, or null while none is.
CAcorelModule* Acorel();

bool IsDwgCheckOpen();
bool IsPlotManagerOpen();

// Start-up's first step and unload's last: the loaded module's state over `host`, and its end.
CAcorelModule& StartAcorel(platform::cad::Host& host);
void EndAcorel();
