/*
 * Holds the single module object behind a file-local pointer: StartAcorel fills it, EndAcorel
 * empties it, and the queries answer null or false while it is empty.
 */
#include "cadplugin/core/base/module_state.h"

namespace {

std::unique_ptr<CAcorelModule> g_module;

}  // namespace

void CLastCommand::ResetAfterClose() {
  nFileId = nPrjId = nDirId = nParam = -1;
  path.clear();
}

CAcorelModule::CAcorelModule(platform::cad::Host& h) : host(h) {}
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

CAcorelModule& StartAcorel(platform::cad::Host& host) {
  // Replaces a module already held, so references to the earlier one then dangle.
  g_module = std::make_unique<CAcorelModule>(host);
  return *g_module;
}

void EndAcorel() {
  g_module.reset();
}
