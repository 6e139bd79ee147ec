/*
 * Edits in-memory lists of menus, toolbars and their entries; positions past the end append. A
 * MenuGroup owns its menus and toolbars through unique_ptr, while MenuBar only borrows menu
 * pointers. on_menu_bar_ mirrors presence in that borrowed list, so insert and remove change both
 * together. Deleting a menu therefore goes through remove_menu, which takes it off the bar before
 * freeing it.
 */
#include "platform/cad/host/menus.h"

#include <algorithm>

#include "platform/text/case.h"

namespace platform::cad::automation {

namespace {

// The menu and toolbar calls' own codes.
enum MenuError : int {
  kBadIndex = 1,
  kDuplicateName = 2,
};
constexpr ErrorDomain error_domain_of(MenuError) {
  return ErrorDomain::kCadMenus;
}

// Needs a non-negative index: the cast would turn -1 into a huge value that lands at the end, so
// callers deal with negatives first. In a list of 3, index 1 stays 1 and index 9 becomes 3.
template <class T>
size_t insert_position(const std::vector<T>& list, int index) {
  return std::min(static_cast<size_t>(index), list.size());
}

template <class T>
T* find_named(const std::vector<std::unique_ptr<T>>& list, std::string_view name) {
  for (const auto& item : list) {
    if (text::equals_ignore_case(item->name(), name))
      return item.get();
  }
  return nullptr;
}

}  // namespace

Result<void> PopupMenu::add_menu_item(int index, std::string label, std::string macro) {
  if (index < 0)
    return Error{kBadIndex, "invalid menu index " + std::to_string(index)};
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(insert_position(items_, index)),
                MenuItem{std::move(label), std::move(macro), false});
  return Success{};
}

// A separator takes up a position of its own, so later indexes count it like any item.
Result<void> PopupMenu::add_separator(int index) {
  if (index < 0)
    return Error{kBadIndex, "invalid menu index " + std::to_string(index)};
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(insert_position(items_, index)),
                MenuItem{"", "", true});
  return Success{};
}

Result<void> Toolbar::add_toolbar_button(int index, std::string name, std::string help,
                                         std::string macro) {
  if (index < 0)
    return Error{kBadIndex, "invalid button index " + std::to_string(index)};
  buttons_.insert(buttons_.begin() + static_cast<std::ptrdiff_t>(insert_position(buttons_, index)),
                  ToolbarButton{std::move(name), std::move(help), std::move(macro), "", ""});
  return Success{};
}

// Unlike adding, this needs an existing button: with two buttons, 0 and 1 are accepted and 2 is an
// error.
Result<void> Toolbar::set_bitmaps(int index, std::string small, std::string large) {
  if (index < 0 || static_cast<size_t>(index) >= buttons_.size())
    return Error{kBadIndex, "no button " + std::to_string(index)};
  buttons_[static_cast<size_t>(index)].small_bitmap = std::move(small);
  buttons_[static_cast<size_t>(index)].large_bitmap = std::move(large);
  return Success{};
}

// Accepts 0 to 3 only; kToolbarFloating (4) is refused here and is set through set_float.
Result<void> Toolbar::dock(int side) {
  if (side < kToolbarDockTop || side > kToolbarDockRight)
    return Error{kBadIndex, "invalid dock side " + std::to_string(side)};
  dock_ = side;
  return Success{};
}

Result<PopupMenu*> MenuGroup::add_menu(std::string name) {
  if (find_menu(name) != nullptr)
    return Error{kDuplicateName, "a menu " + name + " exists"};
  // Each menu is a separate allocation, so the returned pointer stays valid when the vector grows.
  menus_.push_back(std::make_unique<PopupMenu>(std::move(name)));
  return menus_.back().get();
}

PopupMenu* MenuGroup::find_menu(std::string_view name) const {
  return find_named(menus_, name);
}

bool MenuGroup::remove_menu(std::string_view name) {
  PopupMenu* menu = find_menu(name);
  if (menu == nullptr)
    return false;
  // The bar holds a raw pointer, which would dangle if the menu were freed first.
  if (bar_ != nullptr)
    bar_->remove(menu);
  std::erase_if(menus_, [menu](const auto& m) { return m.get() == menu; });
  return true;
}

Result<Toolbar*> MenuGroup::add_toolbar(std::string name) {
  if (find_toolbar(name) != nullptr)
    return Error{kDuplicateName, "a toolbar " + name + " exists"};
  toolbars_.push_back(std::make_unique<Toolbar>(std::move(name)));
  return toolbars_.back().get();
}

Toolbar* MenuGroup::find_toolbar(std::string_view name) const {
  return find_named(toolbars_, name);
}

bool MenuGroup::remove_toolbar(std::string_view name) {
  Toolbar* toolbar = find_toolbar(name);
  if (toolbar == nullptr)
    return false;
  std::erase_if(toolbars_, [toolbar](const auto& t) { return t.get() == toolbar; });
  return true;
}

// A negative index appends here instead of being an error. The flag check keeps a menu from
// appearing twice.
void MenuBar::insert(PopupMenu* menu, int index) {
  if (menu == nullptr || menu->on_menu_bar_)
    return;
  const size_t at = index < 0 ? menus_.size() : insert_position(menus_, index);
  menus_.insert(menus_.begin() + static_cast<std::ptrdiff_t>(at), menu);
  menu->on_menu_bar_ = true;
}

void MenuBar::remove(PopupMenu* menu) {
  if (menu == nullptr)
    return;
  std::erase(menus_, menu);
  menu->on_menu_bar_ = false;
}

MenuGroups::MenuGroups() {
  groups_.push_back(std::make_unique<MenuGroup>("ACAD"));
  // The group keeps the address of bar_, so this object must stay where it was built.
  groups_.back()->bar_ = &bar_;
}

MenuGroup* MenuGroups::find(std::string_view name) const {
  return find_named(groups_, name);
}

}  // namespace platform::cad::automation
