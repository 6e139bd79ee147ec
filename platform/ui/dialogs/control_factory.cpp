/*
 * Maps a window-class name to a new control object of the matching type. The names are compared
 * one after another without regard to case, and the first match returns. The caller owns the
 * object and gives it its window in a separate step, as create_control is not called here.
 */
#include "platform/ui/dialogs/control_factory.h"

#include "platform/text/case.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/controls_common.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/controls_range.h"
#include "platform/ui/dialogs/grid.h"

namespace platform::ui {

std::unique_ptr<Control> make_control(std::string_view class_name) {
  // Captures the name by reference, which is enough because the lambda is used only during this
  // call.
  auto is = [&](const char* name) { return text::equals_ignore_case(class_name, name); };
  if (is("Static"))
    return std::make_unique<Static>();
  if (is("Edit"))
    return std::make_unique<Edit>();
  if (is("Button"))
    return std::make_unique<Button>();
  // The names differ from one another even when case is ignored, so the order of the tests does
  // not affect the result.
  if (is("ComboBox"))
    return std::make_unique<ComboBox>();
  if (is("ListBox"))
    return std::make_unique<ListBox>();
  if (is("SysListView32"))
    return std::make_unique<ListView>();
  if (is("SysTabControl32"))
    return std::make_unique<TabControl>();
  if (is("msctls_progress32"))
    return std::make_unique<ProgressBar>();
  if (is("ScrollBar"))
    return std::make_unique<ScrollBar>();
  if (is("msctls_trackbar32"))
    return std::make_unique<Trackbar>();
  if (is("SysDateTimePick32"))
    return std::make_unique<DateTimePicker>();
  if (is("SysMonthCal32"))
    return std::make_unique<MonthCalendar>();
  if (is("GridCtrl"))
    return std::make_unique<Grid>();
  if (is("msctls_updown32"))
    return std::make_unique<UpDown>();
  if (is("msctls_hotkey32"))
    return std::make_unique<HotKey>();
  if (is("SysTreeView32"))
    return std::make_unique<TreeView>();
  if (is("SysAnimate32"))
    return std::make_unique<Animate>();
  if (is("RICHEDIT"))
    return std::make_unique<RichEdit>();
  if (is("SysIPAddress32"))
    return std::make_unique<IPAddress>();
  if (is("ComboBoxEx32"))
    return std::make_unique<ComboBoxEx>();
  // An unknown or empty name ends here, so callers must test the pointer before using it.
  return nullptr;
}

}  // namespace platform::ui
