// The kit's process-wide parts that a program (or a module loaded into it) sets up once:
// the shared fonts windows draw their texts with, the workspace that keeps the kit's
// state under a registry section, and the context-menu and tool-tip managers. A module
// makes the workspace and the managers only when the process has none, so a host's own
// stay in place.
// Thread: the UI thread.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/frames/menu.h"
#include "platform/ui/paint/canvas.h"

namespace platform::ui {

// The two shared fonts (the kit's regular and bold texts).
struct SharedFonts {
  Font thin;
  Font bold;
};
SharedFonts shared_fonts();
void set_shared_fonts(const SharedFonts& fonts);

// The workspace: the registry key (below HKEY_CURRENT_USER\Software) and section where the
// kit keeps its state. Nothing is stored there by the stand-in itself.
struct Workspace {
  std::string registry_key;  // "Halcyra\VistrelX"
  std::string section;       // "Setting"
};
std::optional<Workspace> workspace();
// Answers false, and changes nothing, when the process has a workspace already.
bool create_workspace(Workspace workspace);

// The context-menu manager: pop-up menus the kit shows for a window.
class ContextMenuManager {
 public:
  // Shows `menu` at `at` for `owner` (through current_user()); the chosen id or 0.
  int show(const Menu& menu, Point at, Hwnd owner) const;
};
// The tool-tip manager: the look of every tool tip of the process.
struct TooltipParams {
  bool visual_manager_theme = false;  // drawn in the visual manager's theme
};
class TooltipManager {
 public:
  TooltipParams params() const { return params_; }
  void set_params(TooltipParams params) { params_ = params; }

 private:
  TooltipParams params_;
};

// The managers of the process, nullptr before they are made.
ContextMenuManager* context_menu_manager();
TooltipManager* tooltip_manager();
// Each makes its manager when there is none; false when there was one.
bool create_context_menu_manager();
bool create_tooltip_manager();
// The kit's clean-up that a module which made the workspace runs when it unloads: the
// workspace and both managers go, so that nothing it made outlives its code.
void destroy_workspace_and_managers();
// For tests: the process back to no workspace and no managers, and the default fonts.
void reset_kit_managers();

}  // namespace platform::ui
