/*
 * Holds the process's shared fonts, workspace and two managers in one static object. The create
 * functions fill a part only while it is empty, so whoever comes first wins and later callers get
 * false.
 */
#include "platform/ui/frames/kit_managers.h"

#include <memory>

#include "platform/ui/frames/menu.h"

namespace platform::ui {
namespace {

struct KitState {
  SharedFonts fonts;
  std::optional<Workspace> workspace;
  std::unique_ptr<ContextMenuManager> menus;
  std::unique_ptr<TooltipManager> tooltips;
};

KitState& state() {
  // Made on first use, so callers do not depend on the order of static initialisation.
  static KitState kit;
  return kit;
}

}  // namespace

SharedFonts shared_fonts() {
  return state().fonts;
}

void set_shared_fonts(const SharedFonts& fonts) {
  state().fonts = fonts;
}

std::optional<Workspace> workspace() {
  return state().workspace;
}

bool create_workspace(Workspace made) {
  if (state().workspace)
    return false;
  state().workspace = std::move(made);
  return true;
}

int ContextMenuManager::show(const Menu& menu, Point at, Hwnd owner) const {
  return track_popup_menu(menu, TPM_RETURNCMD, at, owner);
}

ContextMenuManager* context_menu_manager() {
  return state().menus.get();
}

TooltipManager* tooltip_manager() {
  return state().tooltips.get();
}

bool create_context_menu_manager() {
  if (state().menus)
    return false;
  state().menus = std::make_unique<ContextMenuManager>();
  return true;
}

bool create_tooltip_manager() {
  if (state().tooltips)
    return false;
  state().tooltips = std::make_unique<TooltipManager>();
  return true;
}

// Pointers handed out by the manager getters dangle after this. The shared fonts stay as set.
void destroy_workspace_and_managers() {
  state().workspace.reset();
  state().menus.reset();
  state().tooltips.reset();
}

void reset_kit_managers() {
  // Assigning a new state also resets the fonts, unlike the clean-up above.
  state() = KitState();
}

}  // namespace platform::ui
