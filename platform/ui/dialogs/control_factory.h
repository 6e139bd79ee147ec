// The controls of a dialog template, made by their window-class names.
// Thread: any (a control is then used on its dialog's thread).
#pragma once

#include <memory>
#include <string_view>

#include "platform/ui/dialogs/control.h"

namespace platform::ui {

// Makes the control of this window-class name ("Button", "Edit", "Static", "ComboBox",
// "ListBox", "SysListView32", "msctls_progress32", "SysTabControl32", "ScrollBar",
// "msctls_trackbar32", "SysDateTimePick32", "SysMonthCal32", "GridCtrl" and the common
// controls of controls_common.h; case does not matter); nullptr for an unknown class.
std::unique_ptr<Control> make_control(std::string_view class_name);

}  // namespace platform::ui
