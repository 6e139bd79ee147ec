// Input as a person gives it, sent as the window messages a real mouse and keyboard
// produce; tests and dialog scripts drive windows with these. Points are in the
// window's client coordinates. Thread: the window's UI thread.
#pragma once

#include <string_view>

#include "platform/ui/windows/window.h"

namespace platform::ui {

enum class Modifier { kNone, kShift, kControl };

// Button down and up at the point (the centre when not given).
void click(Hwnd hwnd);
void click_at(Hwnd hwnd, Point p);
void double_click_at(Hwnd hwnd, Point p);
void right_click_at(Hwnd hwnd, Point p);
// Down at `from`, moves in steps to `to`, up there.
void drag(Hwnd hwnd, Point from, Point to);
// Wheel by notches (positive: away from the person).
void wheel(Hwnd hwnd, int notches);
// WM_KEYDOWN (and WM_KEYUP) of a virtual key, with Shift or Control held meanwhile.
void press_key(Hwnd hwnd, int vk, Modifier modifier = Modifier::kNone);
// WM_CHAR per character (code points; Chinese as it comes from an input method).
void type_text(Hwnd hwnd, std::string_view text);
// Gives the control the focus, selects all its text and types `text` over it.
void fill_edit(Hwnd hwnd, std::string_view text);
// A click on a dialog's control by id.
void click_item(Hwnd dialog, int id);

}  // namespace platform::ui
