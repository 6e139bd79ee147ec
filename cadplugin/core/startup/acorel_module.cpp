#include "cadplugin/core/startup/acorel_module.h"

#include <memory>

#include "cadplugin/core/base/acorel_resources.h"
#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/command_table/acorel_commands.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "cadplugin/core/palette/editor_reactor.h"
#include "cadplugin/core/palette/project_palette.h"
#include "cadplugin/core/palette/project_settings.h"
#include "cadplugin/core/startup/platform_menu.h"
#include "platform/com/runtime.h"
#include "platform/text/format.h"
#include "platform/ui/frames/kit_managers.h"
#include "platform/ui/paint/visual_manager.h"

namespace cad = platform::cad;
namespace ui = platform::ui;

namespace {

// What start-up makes beside the module's state, and unload takes away: the UI kit as the
// module found it, the apartment the palette's browser control lives in, and the reactor
// and the palette, which work over the state.
struct StartedParts {
  ui::SharedFonts fontsBefore;
  ui::Skin skinBefore = ui::Skin::kWhite;
  bool madeKitWorkspace = false;
  std::unique_ptr<platform::com::ApartmentScope> apartment;
  std::unique_ptr<ArxDbgEditorReactor2> reactor;
  std::unique_ptr<CProjectPalette> palette;
};

StartedParts g_started;

// The kit's two shared fonts: thin and bold "Arial", 14 pixels high.
constexpr int kFontHeightPx = 14;
constexpr int kThinWeight = 100;
constexpr int kBoldWeight = 700;

// The kit's fonts, workspace and look: the 2013 visual manager in its light grey variant.
// The tabbed bars' tab style is not modelled by the kit (it has one style) and so is not set.
void SetupUiKit() {
  g_started.fontsBefore = ui::shared_fonts();
  ui::set_shared_fonts({ui::Font{"Arial", kFontHeightPx, kThinWeight, false},
                        ui::Font{"Arial", kFontHeightPx, kBoldWeight, false}});
  // A host's own workspace and managers stay.
  g_started.madeKitWorkspace = ui::create_workspace({"", "Setting"});
  if (g_started.madeKitWorkspace) {
    ui::create_context_menu_manager();
    ui::create_tooltip_manager();
  }
  g_started.skinBefore = ui::visual_manager().skin();
  ui::visual_manager().set_skin(ui::Skin::kLightGrey);
}

}  // namespace

bool LoadCompareModule(cad::Host& host) {
  const std::string name = platform::text::format("Corvix%d-x64.arx", GetAcadFamilyYear(host));
  // A failed load is on the command line already (the host's loader says which file and
  // why); the plug-in runs without comparison then.
  return host.load_module(GetModuleFolder() / name).ok();
}

void InitPlugin(cad::Host& host) {
  if (Acorel() != nullptr)
    return;
  if (host.classes().register_class(kEditorReactorClass, kEditorReactorParent, kAcorelModuleName) ==
      nullptr)
    return;  // "Class mismatch": the host aborts; a host that goes on gets nothing
  CAcorelModule& module = StartAcorel(host);
  g_started.reactor = std::make_unique<ArxDbgEditorReactor2>(module);
  host.add_reactor(g_started.reactor.get());
  RegisterAcorelResources();
  RegisterAcorelCommands(host);
  SetupUiKit();
  LoadClientUserIni(module);
  LoadCurPrjInfo(module);
  LoadCompareModule(host);
  AddPlatformMenu(host);
  g_started.apartment = std::make_unique<platform::com::ApartmentScope>();
  g_started.palette = CreatePaletteSet(module);
}

void UnloadPlugin() {
  CAcorelModule* loaded = Acorel();
  if (loaded == nullptr)
    return;
  CAcorelModule& module = *loaded;
  module.dwgDirWindow.reset();
  module.plotManager.reset();
  module.dwgCheckWindow.reset();
  // The kit's clean-up: what the module set up goes with it.
  ui::set_shared_fonts(g_started.fontsBefore);
  ui::visual_manager().set_skin(g_started.skinBefore);
  if (g_started.madeKitWorkspace)
    ui::destroy_workspace_and_managers();
  if (g_started.reactor) {
    module.host.remove_reactor(g_started.reactor.get());
    g_started.reactor.reset();
  }
  // The handlers and the palette's procedure leave with the module, so their command
  // group and palette set go too; the menu holds only macros and stays.
  module.host.commands().remove_group(kAcorelCommandGroup);
  if (module.paletteSet != nullptr) {
    module.host.palettes().destroy(module.paletteSet);
    module.paletteSet = nullptr;
  }
  g_started.palette.reset();
  // The control is closed with its palette; the apartment's end unloads its module.
  g_started.apartment.reset();
  module.host.classes().remove_class(kEditorReactorClass);
  g_started = StartedParts{};
  EndAcorel();
}
