/*
 * Keeps one handler for the whole process; setting it again replaces the former one, and null
 * turns the update off.
 */
#include "cadplugin/core/palette/palette_handlers.h"

namespace {

CPaletteWorkHandler g_titleBlockUpdate = nullptr;

}  // namespace

void SetTitleBlockUpdateHandler(CPaletteWorkHandler handler) {
  g_titleBlockUpdate = handler;
}

void RunTitleBlockUpdate(CAcorelModule& module) {
  if (g_titleBlockUpdate != nullptr)
    g_titleBlockUpdate(module);
}
