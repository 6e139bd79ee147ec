// Windows of the desktop: creation, attributes, search and the recorded screen state.
//
// A window lives in the desktop's window table (window_table.h), so its handle and
// attributes are the same in every process; its procedure lives in the process that
// made it and runs on the thread that made it. There is no screen: showing, moving,
// minimising and the foreground are recorded and read back.
//
// Thread: any, except where a call says it must run on the window's own thread.
// Texts are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "platform/win/local_windows.h"
#include "platform/win/types.h"

namespace platform::win {

struct CreateParams {
  std::string class_name;
  std::string title;
  Uint style = 0;
  Uint ex_style = 0;
  // The parent of a WS_CHILD window. For a top-level window a parent given here
  // becomes its owner, as CreateWindow does.
  Hwnd parent = kNoWindow;
  Hwnd owner = kNoWindow;
  Rect rect;
};

// Everything the table knows of a window.
struct WindowInfo {
  Hwnd hwnd = kNoWindow;
  ProcessId process = 0;
  ThreadId thread = 0;
  std::string class_name;
  std::string title;
  Uint style = 0;
  Uint ex_style = 0;
  Hwnd parent = kNoWindow;  // the real parent; kNoWindow for a top-level window
  Hwnd owner = kNoWindow;
  Rect rect;
  bool visible() const { return style & WS_VISIBLE; }
  bool minimized() const { return style & WS_MINIMIZE; }
  bool maximized() const { return style & WS_MAXIMIZE; }
  bool enabled() const { return !(style & WS_DISABLED); }
};

// Makes a window owned by the calling thread (which gets its desktop socket then) and
// sends it WM_CREATE; a procedure that answers -1 to WM_CREATE cancels the creation.
// A new top-level window goes to the top of the Z order; a child goes last among its
// siblings.
Result<Hwnd> create_window(const CreateParams& params, WindowProc proc);
// Sends WM_DESTROY to the window and its descendants (parent first) and removes them,
// and the windows they own, from the table. Only on the window's own thread.
Result<void> destroy_window(Hwnd hwnd);
// Replaces the window's procedure (subclassing). Only in the window's process.
Result<void> set_window_proc(Hwnd hwnd, WindowProc proc);
// The window's procedure, for a subclass that calls it for what it leaves. Only in the
// window's process.
Result<WindowProc> get_window_proc(Hwnd hwnd);

bool is_window(Hwnd hwnd);
std::optional<WindowInfo> get_window_info(Hwnd hwnd);
// GetWindowThreadProcessId: the thread (0 when no window); the process into *process.
ThreadId get_window_thread_process_id(Hwnd hwnd, ProcessId* process = nullptr);
// The title of a window of any process; "" when there is no window.
std::string get_window_text(Hwnd hwnd);
Result<void> set_window_text(Hwnd hwnd, std::string_view title);
std::string get_class_name(Hwnd hwnd);
Uint get_style(Hwnd hwnd);
Result<void> set_style(Hwnd hwnd, Uint style);

// GetParent: the parent of a child window; for a top-level window its owner.
Hwnd get_parent(Hwnd hwnd);
// GetWindow(GW_OWNER).
Hwnd get_owner(Hwnd hwnd);
// SetParent: kNoWindow makes it a top-level window (at the top of the Z order);
// answers the previous parent. The window goes last among its new siblings.
Result<Hwnd> set_parent(Hwnd hwnd, Hwnd new_parent);
// The top-level window a window lies in (GetAncestor GA_ROOT).
Hwnd get_root(Hwnd hwnd);

// The top-level windows, topmost first (EnumWindows), hidden ones included.
std::vector<Hwnd> enum_windows();
// The direct children in order.
std::vector<Hwnd> get_children(Hwnd parent);
// The descendants depth-first: each child, then its own descendants (EnumChildWindows).
std::vector<Hwnd> enum_child_windows(Hwnd parent);
// FindWindow: the topmost top-level window whose class and title equal the given ones
// without regard to case; a missing argument matches any.
Hwnd find_window(std::optional<std::string_view> class_name, std::optional<std::string_view> title);

// ShowWindow with an SW_ command; answers whether the window was visible before.
bool show_window(Hwnd hwnd, int command);
bool is_window_visible(Hwnd hwnd);
bool is_iconic(Hwnd hwnd);
bool is_zoomed(Hwnd hwnd);
// EnableWindow: answers true when the window was disabled before.
bool enable_window(Hwnd hwnd, bool enable);
bool is_window_enabled(Hwnd hwnd);
// SetForegroundWindow: the window's top-level window becomes the foreground window and
// goes to the top of the Z order.
bool set_foreground_window(Hwnd hwnd);
Hwnd get_foreground_window();
// BringWindowToTop: top of the Z order (a child: last among its siblings is not
// changed; its top-level window is raised).
bool bring_window_to_top(Hwnd hwnd);
Rect get_window_rect(Hwnd hwnd);
bool move_window(Hwnd hwnd, const Rect& rect);

// SetWindowPos: the place (unless SWP_NOMOVE), the size (unless SWP_NOSIZE) and, unless
// SWP_NOZORDER, the Z order: HWND_TOPMOST marks the window topmost (WS_EX_TOPMOST) and
// raises it, HWND_NOTOPMOST clears the mark, HWND_TOP raises it. Sends no WM_SIZE (the
// UI kit's windows send their own). Other flags are accepted and change nothing here.
inline constexpr Hwnd HWND_TOP = 0;
inline constexpr Hwnd HWND_TOPMOST = static_cast<Hwnd>(-1);
inline constexpr Hwnd HWND_NOTOPMOST = static_cast<Hwnd>(-2);
inline constexpr Uint SWP_NOSIZE = 0x0001;
inline constexpr Uint SWP_NOMOVE = 0x0002;
inline constexpr Uint SWP_NOZORDER = 0x0004;
inline constexpr Uint SWP_NOREDRAW = 0x0008;
inline constexpr Uint SWP_FRAMECHANGED = 0x0020;
inline constexpr Uint SWP_DEFERERASE = 0x2000;
inline constexpr Uint WS_EX_TOPMOST = 0x00000008;
bool set_window_pos(Hwnd hwnd, Hwnd insert_after, const Rect& rect, Uint flags);
bool is_topmost(Hwnd hwnd);

// GetSystemMetrics(SM_CXSCREEN / SM_CYSCREEN): the primary screen, 1920 by 1080 unless a
// test sets another size for the process.
Rect screen_rect();
void set_screen_size(int width, int height);

// ClientToScreen and ScreenToClient for a rectangle: a window of the stand-in has no
// border, so its client area starts at its rectangle's corner; a child's rectangle is in
// its parent's client coordinates, a top-level window's on the screen.
Rect client_to_screen(Hwnd hwnd, const Rect& rect);
Rect screen_to_client(Hwnd hwnd, const Rect& rect);

}  // namespace platform::win
