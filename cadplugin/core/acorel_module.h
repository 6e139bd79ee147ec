// The plug-in's module state and its start-up and unload. One CAcorelModule lives while
// the plug-in is loaded; every command, the palette and the reactor reach it through
// Acorel().
//
// Start-up (InitPlugin), in this order: the editor reactor's class and the reactor, the
// command table, the kit's fonts and workspace, "ClientUser.ini", the project
// information, Kelvane, the menu, the palette set (in a COM apartment of the module's, for
// its browser control). Unload takes away the tool windows, runs the kit's clean-up (the
// fonts as they were, the workspace and managers the module made), the reactor and its
// class, the command group, the palette set with its control and the apartment, so the
// host finds nothing of the module left behind; the menu stays (it holds macros, no code), and a
// second start-up adds no second copy of it.
// Thread: the host's UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cadplugin/core/opened_files.h"
#include "cadplugin/core/project_settings.h"
#include "platform/cad/host/cad_host.h"
#include "platform/com/runtime.h"
#include "platform/ui/frames/kit_managers.h"

class ArxDbgEditorReactor2;
class CProjectPalette;

// The module's name as the host records what it registers.
inline constexpr const char* kAcorelModuleName = "Acorel2013-x64.arx";
// The command group of the table.
inline constexpr const char* kAcorelCommandGroup = "Acorel";

// The client's settings from "ClientUser.ini"; empty until read.
struct CClientSettings {
  std::string WorkPath;
  std::string LoginName;
  std::string DwgLib;
};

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

  // The UI kit as the module found it, for its clean-up at unload.
  platform::ui::SharedFonts fontsBefore;
  bool madeKitWorkspace = false;
  // The apartment the palette's browser control lives in, from start-up to unload.
  std::unique_ptr<platform::com::ApartmentScope> apartment;

  std::unique_ptr<ArxDbgEditorReactor2> reactor;
  platform::cad::PaletteSet* paletteSet = nullptr;  // owned by the host's palette manager
  std::unique_ptr<CProjectPalette> palette;

  std::unique_ptr<CToolWindow> dwgCheckWindow;
  std::unique_ptr<CToolWindow> plotManager;
  std::unique_ptr<CToolWindow> dwgDirWindow;
};

// The loaded module, or null while none is.
CAcorelModule* Acorel();

bool IsDwgCheckOpen();
bool IsPlotManagerOpen();

// The entry point's two jobs; InitPlugin of a module already started does nothing.
void InitPlugin(platform::cad::Host& host);
void UnloadPlugin();

// Reads [Setting] WorkPath, [UserInfo] LoginName and [UrlInfo] DwgLib of "ClientUser.ini"
// in the application-data folder; a missing file is told on the command line.
void LoadClientUserIni(CAcorelModule& module);
// Loads "Corvix<family year>-x64.arx" from the plug-in's folder; false when it could not
// be loaded (the host has said so on the command line).
bool LoadCompareModule(platform::cad::Host& host);
