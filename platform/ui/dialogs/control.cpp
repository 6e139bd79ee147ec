#include "platform/ui/dialogs/control.h"

#include <algorithm>
#include <cctype>

#include "platform/text/case.h"
#include "platform/text/encoding.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/controls_common.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/controls_range.h"
#include "platform/ui/dialogs/grid.h"
#include "platform/ui/paint/control_codes.h"

namespace platform::ui {

std::u32string to_u32(std::string_view utf8) {
  return text::utf8_to_utf32(utf8);
}

std::string to_utf8(std::u32string_view text) {
  return text::utf32_to_utf8(text);
}

Result<void> Control::create_control(std::string_view class_name, std::string_view text, Uint style,
                                     const Rect& rect, Hwnd parent, int id) {
  win::CreateParams params;
  params.class_name = std::string(class_name);
  params.title = std::string(text);
  params.style = style | win::WS_CHILD;
  params.parent = parent;
  params.rect = rect;
  return create(params, id);
}

LResult Control::window_proc(Uint message, WParam wparam, LParam lparam) {
  if (message == WM_GETFONT)
    return reinterpret_cast<LResult>(&font_);
  return Window::window_proc(message, wparam, lparam);
}

bool Control::forward_dialog_key(int key) {
  if (key != VK_RETURN && key != VK_ESCAPE && key != VK_TAB)
    return false;
  win::send_message(win::get_parent(hwnd()), win::WM_KEYDOWN, static_cast<WParam>(key), 0);
  return true;
}

std::optional<int> caret_after_key(int vk, int caret, int length) {
  switch (vk) {
    case VK_LEFT:
      return std::max(0, caret - 1);
    case VK_RIGHT:
      return std::min(length, caret + 1);
    case VK_HOME:
      return 0;
    case VK_END:
      return length;
    default:
      return std::nullopt;
  }
}

const Font* window_font(Hwnd hwnd) {
  return reinterpret_cast<const Font*>(win::send_message(hwnd, WM_GETFONT, 0, 0));
}

std::unique_ptr<Control> make_control(std::string_view class_name) {
  auto is = [&](const char* name) { return text::equals_ignore_case(class_name, name); };
  if (is("Static"))
    return std::make_unique<Static>();
  if (is("Edit"))
    return std::make_unique<Edit>();
  if (is("Button"))
    return std::make_unique<Button>();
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
  return nullptr;
}

}  // namespace platform::ui
