/*
 * Shared behaviour of dialog controls: creation as child windows, the font they report, and key
 * handling. The font travels as a pointer inside a message result, which the query function turns
 * back into a font.
 */
#include "platform/ui/dialogs/control.h"

#include <algorithm>
#include <cctype>

#include "platform/text/case.h"
#include "platform/text/encoding.h"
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
  // The child style is added here, so callers pass only the styles of their control.
  params.style = style | win::WS_CHILD;
  params.parent = parent;
  params.rect = rect;
  return create(params, id);
}

LResult Control::window_proc(Uint message, WParam wparam, LParam lparam) {
  // The answer is the address of the member, so it is valid only while the control lives, and a
  // later set_font shows through it.
  if (message == WM_GETFONT)
    return reinterpret_cast<LResult>(&font_);
  return Window::window_proc(message, wparam, lparam);
}

bool Control::forward_dialog_key(int key) {
  if (key != VK_RETURN && key != VK_ESCAPE && key != VK_TAB)
    return false;
  // The key goes on as a key-down message to the parent; true tells the caller that it has been
  // passed on.
  win::send_message(win::get_parent(hwnd()), win::WM_KEYDOWN, static_cast<WParam>(key), 0);
  return true;
}

std::optional<int> caret_after_key(int vk, int caret, int length) {
  switch (vk) {
    case VK_LEFT:
      // Clamped, so Left at 0 stays at 0, as Right at the end stays at the length.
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

}  // namespace platform::ui
