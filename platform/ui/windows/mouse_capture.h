// Mouse capture and the cursor each window shows (SetCapture, ReleaseCapture, GetCapture,
// SetCursor). There is no mouse pointer here: the capture is the window of this thread
// that gets the mouse while a button is held, and the cursor is what a window last set,
// kept per window so that tests read what a person would see over it.
// Thread: the windows' UI thread (the capture is per thread, as on Windows).
#pragma once

#include "platform/ui/paint/ui_types.h"

namespace platform::ui {

// LoadCursor ids (Windows values).
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_SIZEWE = 32644;
inline constexpr int IDC_HAND = 32649;

// Answers the previous capture of this thread.
Hwnd set_capture(Hwnd hwnd);
void release_capture();
Hwnd get_capture();

// The cursor shown over `hwnd`; IDC_ARROW until the window sets one.
void set_window_cursor(Hwnd hwnd, int cursor_id);
int window_cursor(Hwnd hwnd);

}  // namespace platform::ui
