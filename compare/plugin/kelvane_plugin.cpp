// The compare plug-in's entry point and its compare command, as far as the engine and the
// opening of the compared drawings are built: group "CADDIFF" holds TLDIFFBTT, which asks
// for two drawing paths, compares them and, on the user's Yes, opens both drawings and
// sends them their mark commands (drawing 2 first).
#include <memory>
#include <string>

#include "compare/engine/compare_engine.h"
#include "compare/plugin/cad_compare_host.h"
#include "compare/plugin/compare_documents.h"
#include "platform/cad/host/cad_host.h"

namespace cad = platform::cad;

namespace {

constexpr const char* kGroup = "CADDIFF";
constexpr const char* kModuleName = "Corvix2013-x64.arx";
// Transparent, uses the pick-first set.
constexpr int kDiffCommandFlags = cad::kCmdTransparent | cad::kCmdUsePickSet;

cad::Host* g_host = nullptr;
std::unique_ptr<CCadCompareHost> g_compareHost;
std::unique_ptr<CCompareEngine> g_engine;

// The single engine: made on first use, reset before every comparison.
CCompareEngine& PrepareEngine() {
  if (g_engine)
    g_engine->Reset();
  else
    g_engine = std::make_unique<CCompareEngine>(*g_compareHost);
  return *g_engine;
}

void StartComparison(const std::string& path1, const std::string& path2, bool secondFirst) {
  CCompareEngine& engine = PrepareEngine();
  if (!engine.Compare(path1, path2))
    return;
  if (!OpenCompareDrawing(*g_host, path1, false))
    return;
  if (!OpenCompareDrawing(*g_host, path2, false))
    return;
  if (secondFirst) {
    engine.SendMarkCommands(path2);
    engine.SendMarkCommands(path1);
  } else {
    engine.SendMarkCommands(path1);
    engine.SendMarkCommands(path2);
  }
}

void CommandCompareTyped() {
  g_host->push_resource_handle(kModuleName);
  std::string path1;
  std::string path2;
  if (g_host->editor().get_string(false, "\n请输入文件1：", &path1) == cad::kRtNorm &&
      g_host->editor().get_string(false, "\n请输入文件2：", &path2) == cad::kRtNorm)
    StartComparison(path1, path2, true);
  g_host->pop_resource_handle();
}

void InitDiffApplication() {
  g_compareHost = std::make_unique<CCadCompareHost>(*g_host);
  platform::Result<void> added = g_host->commands().add_command(
      kGroup, "TLDIFFBTT", "TLDIFFBTT", kDiffCommandFlags, CommandCompareTyped);
  if (!added.ok())
    g_host->print(added.error().message + "\n");
}

void UnloadDiffApplication() {
  g_engine.reset();
  g_host->commands().remove_group(kGroup);
  g_compareHost.reset();
}

}  // namespace

extern "C" int acrxEntryPoint(int message, void* packet) {
  if (message == cad::kInitAppMsg) {
    g_host = &cad::host_of(packet);
    InitDiffApplication();
  } else if (message == cad::kUnloadAppMsg) {
    UnloadDiffApplication();
  }
  return cad::kRetOK;
}
