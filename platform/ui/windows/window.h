// A window of the UI kit: a platform::win window (handle, title, style, rectangle in
// the desktop's table; messages through its queue) with its C++ object in this process.
// Controls, dialogs and frames derive from it. Child rectangles are in the parent's
// client coordinates; a top-level window's client area starts below its caption.
//
// Thread: a Window is made, used and destroyed on one UI thread (its window's thread);
// other threads reach it only by messages.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/ui/paint/canvas.h"
#include "platform/ui/paint/ui_types.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace platform::ui {

// The WM_NOTIFY header (NMHDR); lparam points at it, in this process only.
struct NotifyHeader {
  Hwnd from = kNoWindow;
  int id = 0;
  int code = 0;
};
inline constexpr int NM_CLICK = -2;
inline constexpr int NM_DBLCLK = -3;

// Height of the caption bar that a top-level window with WS_CAPTION paints.
inline constexpr int kCaptionHeightPx = 24;
// The caption shows the window's icon in this size.
inline constexpr int kSmallIconPx = 16;

class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  // Destroys the window (and its children) when it still exists.
  virtual ~Window();

  // Creates the window; its messages go to window_proc. `id` is the control id.
  Result<void> create(const win::CreateParams& params, int id = 0);
  Result<void> destroy();
  // The object of a window of this process made through Window, or nullptr.
  static Window* from_handle(Hwnd hwnd);

  Hwnd hwnd() const { return hwnd_; }
  int id() const { return id_; }
  Window* parent_window() const;
  LResult send(Uint message, WParam wparam = 0, LParam lparam = 0) const;

  std::string text() const;
  void set_text(std::string_view text);
  Uint style() const;
  Rect rect() const;
  // (0, 0, width, client height): the area below the caption.
  Rect client_rect() const;
  // Where the client area starts inside the window.
  int client_top() const;
  void move(const Rect& rect);
  bool visible() const;
  void show(bool visible);
  bool enabled() const;
  void enable(bool enabled);
  // SetIcon: WM_SETICON with the big (ICON_BIG) or small icon.
  void set_icon(const Image& icon, bool big);

  // The window's picture without its children; child windows paint themselves over it.
  virtual void on_paint(Canvas& canvas);
  // Paints the background; answers false when the window paints all of it itself
  // (WM_ERASEBKGND answered FALSE).
  virtual bool on_erase_background(Canvas& canvas);
  // A picture of the window whole, children included, for what another process draws
  // over it (a browser's page over its view). False: nothing such, and the window and its
  // children paint themselves.
  virtual bool paint_covered(Canvas& canvas) {
    (void)canvas;
    return false;
  }
  // Repaint wanted; there is no screen, so this counts for tests and clears nothing.
  void invalidate() { ++invalidations_; }
  int invalidations() const { return invalidations_; }

 protected:
  // Every message of the window. The default handles painting, focus and the messages
  // a control needs none of; derived classes call it for what they leave.
  virtual LResult window_proc(Uint message, WParam wparam, LParam lparam);
  // Sends WM_COMMAND with this window's id and `notice` to the parent.
  void notify_parent(int notice) const;
  // Sends WM_NOTIFY with this window's id and `code` to the parent.
  LResult notify_parent_code(int code) const;

 private:
  static LResult route(Hwnd hwnd, Uint message, WParam wparam, LParam lparam);

  Hwnd hwnd_ = kNoWindow;
  int id_ = 0;
  int invalidations_ = 0;
};

// Keyboard focus of the calling thread: WM_KILLFOCUS to the old, WM_SETFOCUS to the new.
Hwnd set_focus(Hwnd hwnd);
Hwnd get_focus();

// GetKeyState: whether a key (VK_SHIFT, VK_CONTROL) is held on this thread while input
// is sent (input.h holds them).
bool key_down(int vk);
void set_key_down(int vk, bool down);

// The child of `parent` with this control id (GetDlgItem), in this process.
Window* get_dlg_item(Hwnd parent, int id);

}  // namespace platform::ui
