// The compare plug-in's entry point: what loading and unloading it does. Load registers
// the editor reactor's class, takes the module's folder, registers the nine commands,
// installs the message hook of the synchronised views, attaches the editor reactor and,
// unless "ShowToolbarDiff" of the module folder's "ClientUser.ini" says 0, adds the
// toolbar. Unload takes all of it away again but the toolbar, which stays in the host's
// menu group.
#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <string>

#include "compare/plugin/diff_dialogs.h"
#include "compare/plugin/diff_module.h"
#include "compare/plugin/diff_toolbar.h"
#include "platform/cad/host/cad_host.h"
#include "platform/profile/profile.h"

namespace cad = platform::cad;

namespace {

constexpr const char* kIniName = "ClientUser.ini";
constexpr const char* kToolbarSection = "CADToolBar";
constexpr const char* kToolbarKey = "ShowToolbarDiff";
// Room for the key's text, in characters.
constexpr size_t kToolbarValueChars = 260;

std::unique_ptr<DiffModule> g_module;

// The folder of this module's own file, with a trailing separator (GetModuleFileName).
std::string ModuleFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) == 0 || info.dli_fname == nullptr)
    return "";
  const std::string file = std::filesystem::absolute(info.dli_fname).string();
  const size_t slash = file.rfind('/');
  return slash == std::string::npos || slash == 0 ? "" : file.substr(0, slash + 1);
}

// The leading integer of a text, as _ttoi reads it: 0 when it starts with no number.
long LeadingInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 100000000; ++i)
    value = value * 10 + (text[i] - '0');
  return negative ? -value : value;
}

bool ToolbarWanted(const std::string& moduleFolder) {
  const std::string ini = moduleFolder + kIniName;
  return LeadingInteger(platform::profile::get_string(ini, kToolbarSection, kToolbarKey, "1",
                                                      kToolbarValueChars)) != 0;
}

void InitDiffApplication(cad::Host& host) {
  if (host.classes().register_class(kEditorReactorClass, kEditorReactorParent, kDiffModuleName) ==
      nullptr)
    return;  // "Class mismatch": the host aborts; a host that goes on gets nothing
  g_module = std::make_unique<DiffModule>(host);
  DiffModule& module = *g_module;
  module.moduleFolder = ModuleFolder();
  RegisterDiffResources();
  RegisterDiffCommands(module);
  module.hook = host.add_message_hook([](platform::win::Msg& msg, bool) {
    if (g_module)
      SyncViewHookProc(g_module->syncViews, msg);
  });
  if (!module.reactor) {
    module.reactor = std::make_unique<ArxDbgEditorReactor1>(module.syncViews, module.zoomSkips);
    host.add_reactor(module.reactor.get());
  }
  if (ToolbarWanted(module.moduleFolder))
    CreateDiffToolbar(host, module.moduleFolder);
}

void UnloadDiffApplication(cad::Host& host) {
  if (!g_module)
    return;
  DiffModule& module = *g_module;
  host.remove_message_hook(module.hook);
  module.engine.reset();
  RemoveDiffCommands(module);
  if (module.reactor) {
    host.remove_reactor(module.reactor.get());
    module.reactor.reset();
  }
  host.classes().remove_class(kEditorReactorClass);
  g_module.reset();
}

}  // namespace

DiffModule::DiffModule(cad::Host& h)
    : host(h), syncViews(h), compareHost(h, syncViews, zoomSkips) {}

CCompareEngine& DiffModule::Engine() {
  if (!engine)
    engine = std::make_unique<CCompareEngine>(compareHost);
  return *engine;
}

DiffModule* LoadedDiffModule() {
  return g_module.get();
}

extern "C" int acrxEntryPoint(int message, void* packet) {
  if (message == cad::kInitAppMsg)
    InitDiffApplication(cad::host_of(packet));
  else if (message == cad::kUnloadAppMsg)
    UnloadDiffApplication(cad::host_of(packet));
  return cad::kRetOK;
}
