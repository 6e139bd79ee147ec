// A dialog that holds a property grid and logs every notice the grid sends its owner.
// Thread: the test's.
#pragma once

#include <string>
#include <vector>

#include "cadplugin/tools/property_grid/property_grid.h"
#include "platform/ui/dialogs/dialog.h"

namespace property_grid::testing {

struct Notice {
  platform::ui::Uint message = 0;
  int id = 0;
  bool operator==(const Notice&) const = default;
};

class NoticeLog : public platform::ui::Dialog {
 public:
  using platform::ui::Dialog::Dialog;
  std::vector<Notice> notices;
  // Values of the changed items as the owner reads them inside its handler.
  std::vector<std::string> texts_read;
  // The grid's selected item when each notice came.
  std::vector<int> selected_at_notice;
  CPropertyGrid* grid = nullptr;

 protected:
  platform::ui::LResult window_proc(platform::ui::Uint message, platform::ui::WParam wparam,
                                    platform::ui::LParam lparam) override {
    if (message == WM_GRID_ITEM_CHANGED || message == WM_GRID_TEXT_DONE) {
      notices.push_back(Notice{message, static_cast<int>(wparam)});
      if (grid)
        selected_at_notice.push_back(grid->selected_item());
      if (grid && message == WM_GRID_ITEM_CHANGED)
        if (const PropertyItem* item = grid->FindItem(static_cast<int>(wparam)))
          texts_read.push_back(grid->ValueText(*item));
      return 0;
    }
    return platform::ui::Dialog::window_proc(message, wparam, lparam);
  }
};

}  // namespace property_grid::testing
