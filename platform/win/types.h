// Handles, message records and the Windows numbers of the window stand-in.
//
// Window handles are 32-bit numbers that every process of the desktop shares (the
// window table hands them out and never reuses one); 0 is no window. Message, style
// and show numbers keep their Windows values because they cross process boundaries
// and tests see them.
#pragma once

#include <cstdint>

namespace platform::win {

using Hwnd = std::uint32_t;
using Uint = std::uint32_t;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
// A Linux thread id (gettid): unique on the machine while the thread lives.
using ThreadId = std::int32_t;
using ProcessId = std::int32_t;

inline constexpr Hwnd kNoWindow = 0;

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

// A queued message, as GetMessage and PeekMessage return it.
struct Msg {
  Hwnd hwnd = kNoWindow;
  Uint message = 0;
  WParam wparam = 0;
  LParam lparam = 0;
  // Milliseconds of the message clock (tick_count) when the message was queued.
  std::uint32_t time = 0;
};

// The WM_COPYDATA payload. For the receiver, lpData points at a copy that is valid only
// while its window procedure handles the message.
struct CopyDataStruct {
  std::uintptr_t dwData = 0;
  std::uint32_t cbData = 0;
  const void* lpData = nullptr;
};

// Message numbers (Windows values).
inline constexpr Uint WM_NULL = 0x0000;
inline constexpr Uint WM_CREATE = 0x0001;
inline constexpr Uint WM_DESTROY = 0x0002;
inline constexpr Uint WM_MOVE = 0x0003;
inline constexpr Uint WM_SIZE = 0x0005;
inline constexpr Uint WM_ACTIVATE = 0x0006;
inline constexpr Uint WM_SETFOCUS = 0x0007;
inline constexpr Uint WM_KILLFOCUS = 0x0008;
inline constexpr Uint WM_ENABLE = 0x000A;
inline constexpr Uint WM_SETTEXT = 0x000C;
inline constexpr Uint WM_GETTEXT = 0x000D;
inline constexpr Uint WM_PAINT = 0x000F;
inline constexpr Uint WM_CLOSE = 0x0010;
inline constexpr Uint WM_QUERYENDSESSION = 0x0011;
inline constexpr Uint WM_QUIT = 0x0012;
inline constexpr Uint WM_ERASEBKGND = 0x0014;
inline constexpr Uint WM_SHOWWINDOW = 0x0018;
inline constexpr Uint WM_ENDSESSION = 0x0016;
inline constexpr Uint WM_COPYDATA = 0x004A;
inline constexpr Uint WM_KEYDOWN = 0x0100;
inline constexpr Uint WM_CHAR = 0x0102;
inline constexpr Uint WM_INITDIALOG = 0x0110;
inline constexpr Uint WM_COMMAND = 0x0111;
inline constexpr Uint WM_TIMER = 0x0113;
inline constexpr Uint WM_PRINTCLIENT = 0x0318;
inline constexpr Uint WM_USER = 0x0400;
inline constexpr Uint WM_APP = 0x8000;

// Window styles (Windows values). Visible, minimised, maximised and disabled are
// kept in the style, as Windows keeps them.
inline constexpr Uint WS_OVERLAPPED = 0x00000000;
inline constexpr Uint WS_MAXIMIZE = 0x01000000;
inline constexpr Uint WS_DISABLED = 0x08000000;
inline constexpr Uint WS_VISIBLE = 0x10000000;
inline constexpr Uint WS_MINIMIZE = 0x20000000;
inline constexpr Uint WS_CHILD = 0x40000000;
inline constexpr Uint WS_POPUP = 0x80000000;
inline constexpr Uint WS_CAPTION = 0x00C00000;
inline constexpr Uint WS_OVERLAPPEDWINDOW = 0x00CF0000;

// ShowWindow commands (Windows values).
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// PeekMessage flags.
inline constexpr Uint PM_NOREMOVE = 0x0000;
inline constexpr Uint PM_REMOVE = 0x0001;

// Dialog results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

}  // namespace platform::win
