// Menus and pop-up menus. A frame's menu sends WM_COMMAND with an item's id when
// chosen; a pop-up menu is put before current_user(), who picks an item or dismisses it.
// Thread: the owner window's UI thread.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/paint/ui_types.h"

namespace platform::ui {

struct MenuItem {
  int id = 0;
  std::string text;
  bool separator = false;
  bool enabled = true;
  bool checked = false;
  int bitmap_id = 0;  // the item's picture (a bitmap resource); 0 for none
  std::vector<MenuItem> submenu;
};

class Menu {
 public:
  Menu& append(int id, std::string text);
  Menu& append_separator();
  Menu& append_popup(std::string text, Menu popup);
  // The item with this command id anywhere in the menu, or nullptr.
  MenuItem* find(int id);
  const MenuItem* find(int id) const;
  bool enable(int id, bool enabled);
  bool check(int id, bool checked);
  // RemoveMenu by command: the item with this id anywhere in the menu (menu_edit.cpp);
  // false when there is none.
  bool remove(int id);
  // SetMenuItemBitmaps: the picture shown beside the item, for both check states.
  bool set_item_bitmap(int id, int bitmap_id);
  const std::vector<MenuItem>& items() const { return items_; }
  bool empty() const { return items_.empty(); }

 private:
  std::vector<MenuItem> items_;
};

// TrackPopupMenu flags.
inline constexpr Uint TPM_LEFTALIGN = 0x0000;
inline constexpr Uint TPM_RIGHTBUTTON = 0x0002;
inline constexpr Uint TPM_RETURNCMD = 0x0100;

// With TPM_RETURNCMD answers the chosen id (0: none); otherwise posts WM_COMMAND with it
// to the owner and answers whether an item was chosen. Disabled items, separators and
// sub-menu titles cannot be chosen.
int track_popup_menu(const Menu& menu, Uint flags, Point at, Hwnd owner);
// A frame's menu item chosen by the person: WM_COMMAND to the owner when it is enabled.
bool choose_menu_item(const Menu& menu, int id, Hwnd owner);

}  // namespace platform::ui
