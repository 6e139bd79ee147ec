/*
 * Removes an item by id, or sets its picture, anywhere in the menu tree.
 */
#include <algorithm>

#include "platform/ui/frames/menu.h"

namespace platform::ui {

namespace {

// Checks a whole level before going deeper, and unlike find_in can match an item that has a
// submenu, which then goes with it.
bool RemoveFrom(std::vector<MenuItem>& items, int id) {
  auto at = std::find_if(items.begin(), items.end(),
                         [id](const MenuItem& item) { return !item.separator && item.id == id; });
  if (at != items.end()) {
    items.erase(at);
    return true;
  }
  for (MenuItem& item : items)
    if (RemoveFrom(item.submenu, id))
      return true;
  return false;
}

}  // namespace

bool Menu::remove(int id) {
  return RemoveFrom(items_, id);
}

bool Menu::set_item_bitmap(int id, int bitmap_id) {
  MenuItem* item = find(id);
  if (item == nullptr)
    return false;
  item->bitmap_id = bitmap_id;
  return true;
}

}  // namespace platform::ui
