// Icons of windows, kept as the system keeps them: one class icon shared by every window
// of a class (RegisterClass' hIcon, SetClassLongPtr GCLP_HICON; per process, as window
// classes are), and a window's own big and small icons (WM_SETICON). A window shows its
// small icon, else its big one, else its class's: in its caption and while minimised.
//
// Thread: any.
#pragma once

#include <string_view>

#include "platform/ui/paint/image.h"
#include "platform/ui/paint/ui_types.h"

namespace platform::ui {

inline constexpr Uint WM_QUERYDRAGICON = 0x0037;
inline constexpr Uint WM_GETICON = 0x007F;
inline constexpr Uint WM_SETICON = 0x0080;
inline constexpr int ICON_SMALL = 0;
inline constexpr int ICON_BIG = 1;

void set_class_icon(std::string_view class_name, Image icon);
// The icon of the window's class (an empty image without one).
Image class_icon(Hwnd hwnd);
// SetClassLongPtr(hwnd, GCLP_HICON): the icon of the class the window belongs to.
void set_class_icon_of(Hwnd hwnd, Image icon);

// WM_SETICON: `which` is ICON_BIG or ICON_SMALL.
void set_window_icon(Hwnd hwnd, int which, Image icon);
// WM_GETICON: the window's own icon (an empty image without one).
Image window_icon(Hwnd hwnd, int which);
// Forgets the window's own icons (its window is gone).
void forget_window_icons(Hwnd hwnd);

// The icon the window shows: small, else big, else its class's; empty without any.
Image shown_icon(Hwnd hwnd);

}  // namespace platform::ui
