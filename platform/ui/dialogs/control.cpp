#include "platform/ui/dialogs/control.h"

#include <algorithm>
#include <cctype>

#include "platform/text/case.h"
#include "platform/text/encoding.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/controls_range.h"
#include "platform/ui/dialogs/grid.h"

namespace platform::ui {

std::u32string to_u32(std::string_view utf8) {
  std::u16string wide = text::utf8_to_utf16(utf8);
  std::u32string out;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size())
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
    out += c;
  }
  return out;
}

std::string to_utf8(std::u32string_view text) {
  std::u16string wide;
  for (char32_t c : text) {
    if (c >= 0x10000) {
      wide += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      wide += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      wide += static_cast<char16_t>(c);
    }
  }
  return text::utf16_to_utf8(wide);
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
  return Window::window_proc(message, wparam, lparam);
}

bool Control::forward_dialog_key(int key) {
  if (key != VK_RETURN && key != VK_ESCAPE && key != VK_TAB)
    return false;
  win::send_message(win::get_parent(hwnd()), win::WM_KEYDOWN, static_cast<WParam>(key), 0);
  return true;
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
  return nullptr;
}

}  // namespace platform::ui
