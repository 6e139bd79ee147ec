/*
 * Keeps icons in two process-wide tables, one by class name and one by window handle and size,
 * behind a single mutex. Lookups return an image by value, empty when there is no entry, so
 * nothing points into the tables once the lock is released. shown_icon combines both tables.
 */
#include "platform/ui/windows/window_icons.h"

#include <map>
#include <string>

#include "platform/mutex.h"
#include "platform/win/windows.h"

namespace platform::ui {
namespace {

struct IconTables {
  platform::Mutex mutex;
  std::map<std::string, Image, std::less<>> classes ATELION_GUARDED_BY(mutex);
  std::map<std::pair<Hwnd, int>, Image> windows ATELION_GUARDED_BY(mutex);
};

IconTables& icon_tables() {
  // Made on first use, so it is ready even for a caller that runs during static initialisation.
  static IconTables instance;
  return instance;
}

}  // namespace

void set_class_icon(std::string_view class_name, Image icon) {
  IconTables& tables = icon_tables();
  platform::MutexLock lock(tables.mutex);
  tables.classes[std::string(class_name)] = std::move(icon);
}

Image class_icon(Hwnd hwnd) {
  const std::string name = win::get_class_name(hwnd);
  IconTables& tables = icon_tables();
  platform::MutexLock lock(tables.mutex);
  auto found = tables.classes.find(name);
  return found == tables.classes.end() ? Image() : found->second;
}

void set_class_icon_of(Hwnd hwnd, Image icon) {
  const std::string name = win::get_class_name(hwnd);
  // Without a class name there is no class to give the icon to, so it is dropped.
  if (!name.empty())
    set_class_icon(name, std::move(icon));
}

void set_window_icon(Hwnd hwnd, int which, Image icon) {
  IconTables& tables = icon_tables();
  platform::MutexLock lock(tables.mutex);
  // Any value but ICON_BIG counts as small: 2 is stored under ICON_SMALL, and window_icon maps it
  // the same way.
  tables.windows[{hwnd, which == ICON_BIG ? ICON_BIG : ICON_SMALL}] = std::move(icon);
}

Image window_icon(Hwnd hwnd, int which) {
  IconTables& tables = icon_tables();
  platform::MutexLock lock(tables.mutex);
  auto found = tables.windows.find({hwnd, which == ICON_BIG ? ICON_BIG : ICON_SMALL});
  return found == tables.windows.end() ? Image() : found->second;
}

void forget_window_icons(Hwnd hwnd) {
  IconTables& tables = icon_tables();
  platform::MutexLock lock(tables.mutex);
  tables.windows.erase({hwnd, ICON_SMALL});
  tables.windows.erase({hwnd, ICON_BIG});
}

Image shown_icon(Hwnd hwnd) {
  for (int which : {ICON_SMALL, ICON_BIG}) {
    // window_icon and class_icon lock for themselves, so no lock may be held here.
    Image own = window_icon(hwnd, which);
    if (!own.empty())
      return own;
  }
  return class_icon(hwnd);
}

}  // namespace platform::ui
