// What every control shares: it is a child window with an id, made by window-class
// name, with the dialog's font. Its parent gets WM_COMMAND or WM_NOTIFY notices.
// Thread: the UI thread of its dialog.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/windows/window.h"

namespace platform::ui {

// UTF-8 and code points (caret positions count characters, not bytes).
std::u32string to_u32(std::string_view utf8);
std::string to_utf8(std::u32string_view text);

class Control : public Window {
 public:
  Result<void> create_control(std::string_view class_name, std::string_view text, Uint style,
                              const Rect& rect, Hwnd parent, int id);
  const Font& font() const { return font_; }
  void set_font(const Font& font) { font_ = font; }

 protected:
  LResult window_proc(Uint message, WParam wparam, LParam lparam) override;
  // Keys that a dialog handles (IsDialogMessage): Enter, Escape and Tab go to the parent.
  bool forward_dialog_key(int key);
  int line_height() const { return font_.height_px + 4; }

 private:
  Font font_;
};

// Where Left, Right, Home or End put a caret in a text of `length` characters; nothing
// for any other key.
std::optional<int> caret_after_key(int vk, int caret, int length);

// The font a window answers to WM_GETFONT (a dialog's or a control's), or nullptr.
const Font* window_font(Hwnd hwnd);

}  // namespace platform::ui
