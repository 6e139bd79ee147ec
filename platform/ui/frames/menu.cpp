/*
 * Builds a menu as a tree of items, finds items by command id, and turns a choice into WM_COMMAND
 * for the owner window. The builder methods append to one vector and return the menu, so calls can
 * be chained. A pop-up menu is flattened into a list of choosable items for the current user to
 * pick from, while choose_menu_item starts from an id the caller already has.
 */
#include "platform/ui/frames/menu.h"

#include "platform/ui/users/user.h"
#include "platform/win/messages.h"

namespace platform::ui {
namespace {

// Searches depth first, so of two items sharing an id the earlier one wins. An item with a submenu
// is searched but cannot itself be the match.
MenuItem* find_in(std::vector<MenuItem>& items, int id) {
  for (auto& item : items) {
    if (!item.separator && item.submenu.empty() && item.id == id)
      return &item;
    if (MenuItem* inner = find_in(item.submenu, id))
      return inner;
  }
  return nullptr;
}

void flatten(const std::vector<MenuItem>& items, std::vector<std::pair<int, std::string>>* out) {
  for (const auto& item : items) {
    if (!item.submenu.empty())
      flatten(item.submenu, out);
    else if (!item.separator && item.enabled && item.id != 0)
      out->emplace_back(item.id, item.text);
  }
}

}  // namespace

Menu& Menu::append(int id, std::string text) {
  MenuItem item;
  item.id = id;
  item.text = std::move(text);
  items_.push_back(std::move(item));
  return *this;
}

Menu& Menu::append_separator() {
  MenuItem item;
  item.separator = true;
  items_.push_back(item);
  return *this;
}

Menu& Menu::append_popup(std::string text, Menu popup) {
  MenuItem item;
  item.text = std::move(text);
  item.submenu = std::move(popup.items_);
  items_.push_back(std::move(item));
  return *this;
}

// The pointer leads into the item vectors, so a later append or remove may leave it dangling.
MenuItem* Menu::find(int id) {
  return find_in(items_, id);
}
const MenuItem* Menu::find(int id) const {
  return const_cast<Menu*>(this)->find(id);
}

bool Menu::enable(int id, bool enabled) {
  MenuItem* item = find(id);
  if (item)
    item->enabled = enabled;
  return item != nullptr;
}

bool Menu::check(int id, bool checked) {
  MenuItem* item = find(id);
  if (item)
    item->checked = checked;
  return item != nullptr;
}

int track_popup_menu(const Menu& menu, Uint flags, Point, Hwnd owner) {
  MenuChoiceRequest request;
  request.owner = owner;
  flatten(menu.items(), &request.items);
  int chosen = current_user().choose_menu_item(request);
  // 0 stands for a dismissed menu and is not looked up; another answer counts only if the menu has
  // that item enabled.
  const MenuItem* item = chosen ? menu.find(chosen) : nullptr;
  if (!item || !item->enabled)
    chosen = 0;
  if (flags & TPM_RETURNCMD)
    return chosen;
  if (chosen)
    // A window gone meanwhile has no use for the message.
    (void)win::post_message(owner, win::WM_COMMAND, static_cast<WParam>(chosen), 0);
  return chosen != 0;
}

bool choose_menu_item(const Menu& menu, int id, Hwnd owner) {
  const MenuItem* item = menu.find(id);
  if (!item || !item->enabled)
    return false;
  win::send_message(owner, win::WM_COMMAND, static_cast<WParam>(id), 0);
  return true;
}

}  // namespace platform::ui
