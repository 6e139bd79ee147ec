#include "cadplugin/core/acorel_module.h"

#include <filesystem>
#include <system_error>

#include "cadplugin/core/acorel_commands.h"
#include "cadplugin/core/acorel_resources.h"
#include "cadplugin/core/cad_application.h"
#include "cadplugin/core/editor_reactor.h"
#include "cadplugin/core/platform_menu.h"
#include "cadplugin/core/plugin_folders.h"
#include "cadplugin/core/project_palette.h"
#include "cadplugin/core/project_settings.h"
#include "platform/profile/profile.h"
#include "platform/text/format.h"
#include "platform/ui/frames/kit_managers.h"

namespace cad = platform::cad;
namespace ui = platform::ui;

namespace {

std::unique_ptr<CAcorelModule> g_module;

constexpr const char* kClientUserIni = "ClientUser.ini";
constexpr size_t kClientValueChars = 260;
constexpr const char* kNoLoginInfo = "\n错误：没有找到登录信息！\n";

// The kit's two shared fonts: thin and bold "Arial", 14 pixels high.
constexpr int kFontHeightPx = 14;
constexpr int kThinWeight = 100;
constexpr int kBoldWeight = 700;

// The kit's fonts and workspace. Its tabbed-bar tab style and the 2013 visual manager
// are not modelled by the kit and so are not set.
void SetupUiKit(CAcorelModule& module) {
  module.fontsBefore = ui::shared_fonts();
  ui::set_shared_fonts({ui::Font{"Arial", kFontHeightPx, kThinWeight, false},
                        ui::Font{"Arial", kFontHeightPx, kBoldWeight, false}});
  // A host's own workspace and managers stay.
  module.madeKitWorkspace = ui::create_workspace({"", "Setting"});
  if (module.madeKitWorkspace) {
    ui::create_context_menu_manager();
    ui::create_tooltip_manager();
  }
}

}  // namespace

void CLastCommand::ResetAfterClose() {
  nFileId = nPrjId = nDirId = nParam = -1;
  path.clear();
}

CAcorelModule::CAcorelModule(cad::Host& h) : host(h) {}
CAcorelModule::~CAcorelModule() = default;

CAcorelModule* Acorel() {
  return g_module.get();
}

bool IsDwgCheckOpen() {
  return g_module && g_module->dwgCheckWindow != nullptr;
}

bool IsPlotManagerOpen() {
  return g_module && g_module->plotManager != nullptr;
}

void LoadClientUserIni(CAcorelModule& module) {
  module.client.WorkPath.clear();
  const std::filesystem::path ini = GetAppDataFolder() / kClientUserIni;
  std::error_code error;
  if (!std::filesystem::exists(ini, error)) {
    module.host.print(kNoLoginInfo);
    return;
  }
  namespace profile = platform::profile;
  module.client.WorkPath = profile::get_string(ini, "Setting", "WorkPath", "", kClientValueChars);
  module.client.LoginName =
      profile::get_string(ini, "UserInfo", "LoginName", "", kClientValueChars);
  module.client.DwgLib = profile::get_string(ini, "UrlInfo", "DwgLib", "", kClientValueChars);
}

bool LoadCompareModule(cad::Host& host) {
  const std::string name = platform::text::format("Corvix%d-x64.arx", GetAcadFamilyYear(host));
  // A failed load is on the command line already (the host's loader says which file and
  // why); the plug-in runs without comparison then.
  return host.load_module(GetModuleFolder() / name).ok();
}

void InitPlugin(cad::Host& host) {
  if (g_module)
    return;
  if (host.classes().register_class(kEditorReactorClass, kEditorReactorParent, kAcorelModuleName) ==
      nullptr)
    return;  // "Class mismatch": the host aborts; a host that goes on gets nothing
  g_module = std::make_unique<CAcorelModule>(host);
  CAcorelModule& module = *g_module;
  module.reactor = std::make_unique<ArxDbgEditorReactor2>(module);
  host.add_reactor(module.reactor.get());
  RegisterAcorelResources();
  RegisterAcorelCommands(host);
  SetupUiKit(module);
  LoadClientUserIni(module);
  LoadCurPrjInfo(module);
  LoadCompareModule(host);
  AddPlatformMenu(host);
  module.apartment = std::make_unique<platform::com::ApartmentScope>();
  CreatePaletteSet(module);
}

void UnloadPlugin() {
  if (!g_module)
    return;
  CAcorelModule& module = *g_module;
  module.dwgDirWindow.reset();
  module.plotManager.reset();
  module.dwgCheckWindow.reset();
  // The kit's clean-up: what the module set up goes with it.
  ui::set_shared_fonts(module.fontsBefore);
  if (module.madeKitWorkspace)
    ui::destroy_workspace_and_managers();
  if (module.reactor) {
    module.host.remove_reactor(module.reactor.get());
    module.reactor.reset();
  }
  // The handlers and the palette's procedure leave with the module, so their command
  // group and palette set go too; the menu holds only macros and stays.
  module.host.commands().remove_group(kAcorelCommandGroup);
  if (module.paletteSet != nullptr) {
    module.host.palettes().destroy(module.paletteSet);
    module.paletteSet = nullptr;
  }
  module.palette.reset();
  // The control is closed with its palette; the apartment's end unloads its module.
  module.apartment.reset();
  module.host.classes().remove_class(kEditorReactorClass);
  g_module.reset();
}
