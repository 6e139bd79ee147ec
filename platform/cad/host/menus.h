// The application's menu groups as automation shows them: each group's pop-up menus and
// toolbars, and the menu bar, which shows some of the pop-up menus in order. The host starts
// with its own group "ACAD". Nothing here is drawn; plug-ins add, find and remove items and
// tests read the state back. Menu items hold macros (command text), never code, so a
// plug-in that is unloaded leaves nothing here that points into it.
// Thread: the host's UI thread. Menus and toolbars stay at their addresses while their
// group lives (the groups live as long as the host).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform::cad::automation {

struct MenuItem {
  std::string label;  // "" for a separator
  std::string macro;
  bool separator = false;
};

class PopupMenu {
 public:
  explicit PopupMenu(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  const std::vector<MenuItem>& items() const { return items_; }
  // AddMenuItem / AddSeparator at `index` (past the end: appended). An error for a
  // negative index.
  [[nodiscard]] Result<void> add_menu_item(int index, std::string label, std::string macro);
  [[nodiscard]] Result<void> add_separator(int index);
  bool on_menu_bar() const { return on_menu_bar_; }

 private:
  friend class MenuBar;
  std::string name_;
  std::vector<MenuItem> items_;
  bool on_menu_bar_ = false;
};

struct ToolbarButton {
  std::string name;
  std::string help;
  std::string macro;
  std::string small_bitmap;  // file paths as given
  std::string large_bitmap;
};

// Where a toolbar is docked (acToolbarDockTop 0 ... acToolbarFloating 4).
inline constexpr int kToolbarDockTop = 0;
inline constexpr int kToolbarDockBottom = 1;
inline constexpr int kToolbarDockLeft = 2;
inline constexpr int kToolbarDockRight = 3;
inline constexpr int kToolbarFloating = 4;

class Toolbar {
 public:
  explicit Toolbar(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  const std::vector<ToolbarButton>& buttons() const { return buttons_; }
  [[nodiscard]] Result<void> add_toolbar_button(int index, std::string name, std::string help,
                                                std::string macro);
  // SetBitmaps of a button; an error for an index that is not a button's.
  [[nodiscard]] Result<void> set_bitmaps(int index, std::string small, std::string large);
  [[nodiscard]] Result<void> dock(int side);
  void set_float() { dock_ = kToolbarFloating; }
  int dock_side() const { return dock_; }
  bool visible() const { return visible_; }
  void set_visible(bool visible) { visible_ = visible; }

 private:
  std::string name_;
  std::vector<ToolbarButton> buttons_;
  int dock_ = kToolbarFloating;
  bool visible_ = true;
};

class MenuGroup {
 public:
  explicit MenuGroup(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  // Menus.Add: an error when a menu of that name (ignoring case) exists.
  [[nodiscard]] Result<PopupMenu*> add_menu(std::string name);
  PopupMenu* find_menu(std::string_view name) const;
  // Removes a menu (from the menu bar too); false when it is not this group's.
  bool remove_menu(std::string_view name);
  [[nodiscard]] Result<Toolbar*> add_toolbar(std::string name);
  Toolbar* find_toolbar(std::string_view name) const;
  bool remove_toolbar(std::string_view name);
  const std::vector<std::unique_ptr<PopupMenu>>& menus() const { return menus_; }
  const std::vector<std::unique_ptr<Toolbar>>& toolbars() const { return toolbars_; }

 private:
  friend class MenuGroups;
  std::string name_;
  std::vector<std::unique_ptr<PopupMenu>> menus_;
  std::vector<std::unique_ptr<Toolbar>> toolbars_;
  class MenuBar* bar_ = nullptr;
};

class MenuBar {
 public:
  const std::vector<PopupMenu*>& menus() const { return menus_; }
  // InsertInMenuBar at `index` (past the end: appended); a menu already there stays where
  // it is.
  void insert(PopupMenu* menu, int index);
  void remove(PopupMenu* menu);

 private:
  std::vector<PopupMenu*> menus_;
};

class MenuGroups {
 public:
  MenuGroups();
  size_t count() const { return groups_.size(); }
  MenuGroup* item(size_t index) const {
    return index < groups_.size() ? groups_[index].get() : nullptr;
  }
  // By name, ignoring case.
  MenuGroup* find(std::string_view name) const;
  MenuBar& menu_bar() { return bar_; }

 private:
  std::vector<std::unique_ptr<MenuGroup>> groups_;
  MenuBar bar_;
};

}  // namespace platform::cad::automation
