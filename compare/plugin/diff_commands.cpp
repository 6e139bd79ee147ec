// The nine commands of group "CADDIFF": the two that start a comparison (paths typed or
// chosen in a dialog), the four that show its results, and the settings, synchronised
// views and About dialogs.
#include <filesystem>
#include <string>
#include <vector>

#include "compare/plugin/compare_documents.h"
#include "compare/plugin/diff_dialogs.h"
#include "compare/plugin/diff_module.h"
#include "platform/cad/host/cad_host.h"

namespace cad = platform::cad;
namespace ui = platform::ui;

namespace {

constexpr const char* kGroup = "CADDIFF";
// Transparent, uses the pick-first set.
constexpr int kDiffCommandFlags = cad::kCmdTransparent | cad::kCmdUsePickSet;

// The module's resources are current while a dialog command runs.
class ModuleResources {
 public:
  explicit ModuleResources(cad::Host& host) : m_host(host) {
    m_host.push_resource_handle(kDiffModuleName);
  }
  ~ModuleResources() { m_host.pop_resource_handle(); }
  ModuleResources(const ModuleResources&) = delete;
  ModuleResources& operator=(const ModuleResources&) = delete;

 private:
  cad::Host& m_host;
};

// The documents are looked up by their full paths, so a path given relative to the
// working folder is made whole first (an empty one stays empty).
std::string FullPath(const std::string& path) {
  if (path.empty())
    return path;
  std::error_code ignored;
  return std::filesystem::absolute(path, ignored).lexically_normal().string();
}

ui::Colour ToWindowsColour(const cad::Color& color) {
  return ui::rgb(color.red(), color.green(), color.blue());
}

cad::Color ToTrueColor(ui::Colour colour) {
  return cad::Color::from_rgb(static_cast<std::uint8_t>(ui::red_of(colour)),
                              static_cast<std::uint8_t>(ui::green_of(colour)),
                              static_cast<std::uint8_t>(ui::blue_of(colour)));
}

// Compares, and on the user's Yes opens both drawings, tiles them with their views
// synchronised and sends them their mark commands (drawing 2 first when `secondFirst`).
void StartComparison(DiffModule& module, const std::string& given1, const std::string& given2,
                     bool secondFirst) {
  const std::string path1 = FullPath(given1);
  const std::string path2 = FullPath(given2);
  CCompareEngine& engine = module.Engine();
  engine.Reset();
  if (!engine.Compare(path1, path2))
    return;
  if (!OpenCompareDrawing(module.host, path1, false))
    return;
  if (!OpenCompareDrawing(module.host, path2, false))
    return;
  module.syncViews.SetDocuments({path1, path2}, true);
  module.syncViews.SetEnabled(true);
  const std::string& first = secondFirst ? path2 : path1;
  const std::string& second = secondFirst ? path1 : path2;
  engine.SendMarkCommands(first);
  engine.SendMarkCommands(second);
}

void CompareTyped(DiffModule& module) {
  ModuleResources resources(module.host);
  std::string path1;
  std::string path2;
  if (module.host.editor().get_string(false, "\n请输入文件1：", &path1) != cad::kRtNorm)
    return;
  if (module.host.editor().get_string(false, "\n请输入文件2：", &path2) != cad::kRtNorm)
    return;
  StartComparison(module, path1, path2, true);
}

void CompareChosen(DiffModule& module) {
  ModuleResources resources(module.host);
  CCompareDlg dialog;
  if (module.engine) {
    dialog.m_strFile1 = module.engine->m_strPath1;
    dialog.m_strFile2 = module.engine->m_strPath2;
  }
  if (dialog.do_modal() == ui::IDOK)
    StartComparison(module, dialog.m_strFile1, dialog.m_strFile2, false);
}

void EditSettings(DiffModule& module) {
  ModuleResources resources(module.host);
  CCompareEngine& engine = module.Engine();
  CompareSettings& settings = engine.m_settings;
  CompareColors& colors = engine.m_colors;
  CBTCSSZDlg dialog;
  dialog.m_bSameSource = settings.m_bSameSource;
  dialog.m_bLayer = settings.m_bLayer;
  dialog.m_bColor = settings.m_bColor;
  dialog.m_bLinetype = settings.m_bLinetype;
  dialog.m_bLineweight = settings.m_bLineweight;
  dialog.m_bTextStyle = settings.m_bTextStyle;
  dialog.m_dPrecision = settings.m_dTolerance;
  dialog.m_clrUnique = ToWindowsColour(colors.m_onlyIn2Color);
  dialog.m_clrChanged = ToWindowsColour(colors.m_changedColor);
  dialog.m_clrSame = ToWindowsColour(colors.m_sameColor);
  if (dialog.do_modal() != ui::IDOK)
    return;
  settings.m_bSameSource = dialog.m_bSameSource;
  settings.m_bLayer = dialog.m_bLayer;
  settings.m_bColor = dialog.m_bColor;
  settings.m_bLinetype = dialog.m_bLinetype;
  settings.m_bLineweight = dialog.m_bLineweight;
  settings.m_bTextStyle = dialog.m_bTextStyle;
  // The dialog let only a positive finite precision through.
  (void)settings.SetTolerance(dialog.m_dPrecision);
  colors.m_onlyIn1Color = ToTrueColor(dialog.m_clrUnique);
  colors.m_onlyIn2Color = ToTrueColor(dialog.m_clrUnique);
  colors.m_changedColor = ToTrueColor(dialog.m_clrChanged);
  colors.m_sameColor = ToTrueColor(dialog.m_clrSame);
}

void ChooseSyncedDocuments(DiffModule& module) {
  ModuleResources resources(module.host);
  std::vector<std::string> open;
  GetOpenDocumentNames(module.host, open);
  CTBSZDlg dialog(open);
  dialog.m_syncDocs = module.syncViews.DocNames();
  dialog.m_bSync = module.syncViews.IsEnabled() ? 1 : 0;
  if (dialog.do_modal() != ui::IDOK)
    return;
  module.syncViews.SetEnabled(dialog.m_bSync != 0);
  module.syncViews.SetDocuments(dialog.m_syncDocs, dialog.m_bSync != 0);
}

// The result commands do nothing before the first comparison made the engine.
template <class Run>
std::function<void()> WithEngine(Run run) {
  return [run] {
    DiffModule* module = LoadedDiffModule();
    if (module != nullptr && module->engine)
      run(*module->engine);
  };
}

template <class Run>
std::function<void()> WithModule(Run run) {
  return [run] {
    if (DiffModule* module = LoadedDiffModule())
      run(*module);
  };
}

}  // namespace

void RegisterDiffCommands(DiffModule& module) {
  const std::pair<const char*, std::function<void()>> commands[] = {
      {"TLDIFFBTT", WithModule(CompareTyped)},
      {"TLDIFFBT", WithModule(CompareChosen)},
      {"TLDIFFHD", WithEngine([](CCompareEngine& engine) { engine.MarkDifferences(); })},
      {"TLDIFFCD", WithEngine([](CCompareEngine& engine) { engine.ApplyColors(); })},
      {"TLDIFFNEXT", WithEngine([](CCompareEngine& engine) { engine.NextDifference(); })},
      {"TLDIFFUPNEXT", WithEngine([](CCompareEngine& engine) { engine.PreviousDifference(); })},
      {"TLDIFFBTSZ", WithModule(EditSettings)},
      {"TLDIFFTBLL", WithModule(ChooseSyncedDocuments)},
      {"TLDIFFABOUT", WithModule([](DiffModule&) { CDlgAbout().do_modal(); })},
  };
  for (const auto& [name, run] : commands) {
    platform::Result<void> added =
        module.host.commands().add_command(kGroup, name, name, kDiffCommandFlags, run);
    if (!added.ok())
      module.host.print(added.error().message + "\n");
  }
}

void RemoveDiffCommands(DiffModule& module) {
  module.host.commands().remove_group(kGroup);
}
