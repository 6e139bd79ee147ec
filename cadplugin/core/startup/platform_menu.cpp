/*
 * Adds one pop-up, filled from a fixed table of rows, at the end of the host's menu bar. A
 * precondition that fails ends the work quietly. The pop-up is created in the first menu group,
 * filled row by row, and put on the bar only once every row is in, so a failed row leaves the bar
 * unchanged.
 */
#include "cadplugin/core/startup/platform_menu.h"

#include <memory>

#include "platform/cad/host/automation.h"
#include "platform/text/case.h"

namespace automation = platform::cad::automation;

namespace {

struct MenuRow {
  const char* label;  // null for a separator
  const char* macro;
};

// In index order; the trailing blank ends the command name. Items 3 to 7 are Kelvane's.
constexpr MenuRow kMenuRows[] = {
    {"显示设计文件库(&K)", "CADShowDC "},
    {"插标准图框(&O)", "CADInsertTK "},
    {nullptr, nullptr},
    {"比图选择图纸(&D)", "TLDIFFBT "},
    {"比图同步浏览(&S)", "TLDIFFTBLL "},
    {"比图参数设置(&A)", "TLDIFFBTSZ "},
    {"比图下一不同点(&N)...", "TLDIFFNEXT "},
    {"比图上一不同点(&L)...", "TLDIFFUPNEXT "},
    {nullptr, nullptr},
    {"使用帮助(&H)...", "CADShowHelp "},
    {"关于插件(&A)...", "CADShowAbout "},
};

bool HasAcadGroup(const automation::MenuGroups& groups) {
  for (size_t i = 0; i < groups.count(); ++i) {
    if (platform::text::equals_ignore_case(groups.item(i)->name(), "Acad"))
      return true;
  }
  return false;
}

}  // namespace

void AddPlatformMenu(platform::cad::Host& host) {
  std::shared_ptr<automation::Application> app = host.application();
  if (!app)
    return;
  automation::MenuGroups& groups = app->menu_groups();
  if (!HasAcadGroup(groups))
    return;
  const int insertAt = static_cast<int>(app->menu_bar().menus().size());
  // Index 0 exists because HasAcadGroup found a group; the first group need not be the one named
  // Acad.
  automation::MenuGroup* first = groups.item(0);
  for (const auto& menu : first->menus()) {
    if (menu->name() == kPlatformMenuName)
      return;
  }
  platform::Result<automation::PopupMenu*> added = first->add_menu(kPlatformMenuName);
  if (!added.ok())
    return;
  automation::PopupMenu& menu = *added.value();
  // Separators use up an index too: they sit at 2 and 8, so the help item gets 9.
  int index = 0;
  for (const MenuRow& row : kMenuRows) {
    platform::Result<void> item = row.label == nullptr
                                      ? menu.add_separator(index)
                                      : menu.add_menu_item(index, row.label, row.macro);
    if (!item.ok())
      return;
    ++index;
  }
  app->menu_bar().insert(&menu, insertAt);
}
