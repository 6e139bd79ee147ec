/*
 * Imitates a user by sending mouse, key and character messages straight to a window, so a caller
 * can check the outcome right after the call. Clicks, drags and typing build on the same few
 * messages, with points given relative to the window.
 */
#include "platform/ui/dialogs/input.h"

#include "platform/ui/dialogs/control.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/win/messages.h"

namespace platform::ui {
namespace {

constexpr int kDragSteps = 4;

// Half the size, not a screen position: the result is relative to the window's own corner.
Point centre(Hwnd hwnd) {
  Rect r = win::get_window_rect(hwnd);
  return Point{r.width() / 2, r.height() / 2};
}

}  // namespace

void click(Hwnd hwnd) {
  click_at(hwnd, centre(hwnd));
}

void click_at(Hwnd hwnd, Point p) {
  win::send_message(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, make_point_lparam(p.x, p.y));
  win::send_message(hwnd, WM_LBUTTONUP, 0, make_point_lparam(p.x, p.y));
}

// The double-click message stands in for the second button-down, after one complete click.
void double_click_at(Hwnd hwnd, Point p) {
  click_at(hwnd, p);
  win::send_message(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, make_point_lparam(p.x, p.y));
  win::send_message(hwnd, WM_LBUTTONUP, 0, make_point_lparam(p.x, p.y));
}

void right_click_at(Hwnd hwnd, Point p) {
  win::send_message(hwnd, WM_RBUTTONDOWN, 0, make_point_lparam(p.x, p.y));
  win::send_message(hwnd, WM_RBUTTONUP, 0, make_point_lparam(p.x, p.y));
  win::send_message(hwnd, WM_CONTEXTMENU, hwnd, make_point_lparam(p.x, p.y));
}

void drag(Hwnd hwnd, Point from, Point to) {
  win::send_message(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, make_point_lparam(from.x, from.y));
  for (int i = 1; i <= kDragSteps; ++i) {
    // Multiplying before dividing makes the last step land exactly on `to`: from 0 to 10 gives 2,
    // 5, 7, 10.
    int x = from.x + (to.x - from.x) * i / kDragSteps;
    int y = from.y + (to.y - from.y) * i / kDragSteps;
    win::send_message(hwnd, WM_MOUSEMOVE, MK_LBUTTON, make_point_lparam(x, y));
  }
  win::send_message(hwnd, WM_LBUTTONUP, 0, make_point_lparam(to.x, to.y));
}

void wheel(Hwnd hwnd, int notches) {
  // The 16-bit cast keeps a negative turn within the high word: -1 notch is -120, or 0xFF88.
  WParam w = static_cast<WParam>(static_cast<std::uint16_t>(notches * WHEEL_DELTA)) << 16;
  win::send_message(hwnd, WM_MOUSEWHEEL, w, 0);
}

void press_key(Hwnd hwnd, int vk, Modifier modifier) {
  int held = modifier == Modifier::kShift     ? VK_SHIFT
             : modifier == Modifier::kControl ? VK_CONTROL
                                              : 0;
  // The modifier is marked as down around both messages and released afterwards, so it does not
  // affect later keys.
  if (held)
    set_key_down(held, true);
  win::send_message(hwnd, win::WM_KEYDOWN, static_cast<WParam>(vk), 1);
  win::send_message(hwnd, WM_KEYUP, static_cast<WParam>(vk), 0);
  if (held)
    set_key_down(held, false);
}

void type_text(Hwnd hwnd, std::string_view text) {
  for (char32_t c : to_u32(text))
    win::send_message(hwnd, win::WM_CHAR, static_cast<WParam>(c == '\n' ? '\r' : c), 1);
}

// In an Edit everything is selected first, so typing replaces the old text; an empty text types
// nothing, so Backspace clears it.
void fill_edit(Hwnd hwnd, std::string_view text) {
  set_focus(hwnd);
  if (auto* edit = dynamic_cast<Edit*>(Window::from_handle(hwnd))) {
    edit->set_sel(0, -1);
    if (text.empty())
      win::send_message(hwnd, win::WM_CHAR, VK_BACK, 1);
  }
  type_text(hwnd, text);
}

// Does nothing when the dialog has no such control.
void click_item(Hwnd dialog, int id) {
  if (Window* control = get_dlg_item(dialog, id))
    click(control->hwnd());
}

}  // namespace platform::ui
