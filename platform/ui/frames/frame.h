// Frames: top-level windows of a registered class name with an optional menu and
// status bar, whose commands (WM_COMMAND from menus, panes, pop-ups and other windows)
// go to handlers by id. The status bar keeps to the bottom of the client area.
// Thread: the UI thread that made the frame.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "platform/ui/frames/menu.h"
#include "platform/ui/frames/status_bar.h"
#include "platform/ui/windows/window.h"

namespace platform::ui {

struct FrameParams {
  std::string class_name;  // "AtelionMainFrame": what FindWindow looks for
  std::string title;
  Uint style = win::WS_OVERLAPPEDWINDOW;
  Rect rect{0, 0, 1024, 768};
  Hwnd owner = kNoWindow;
  // A frame inside another window (style WS_CHILD): its parent. kNoWindow: top level.
  Hwnd parent = kNoWindow;
};

class Frame : public Window {
 public:
  using CommandHandler = std::function<void()>;
  using MessageHandler = std::function<LResult(WParam, LParam)>;

  Result<void> create_frame(const FrameParams& params);
  // The status bar (made on first use, id 59393 unless another is given).
  StatusBar& status_bar(int id = kStatusBarId);
  bool has_status_bar() const { return status_bar_ != nullptr; }
  void set_menu(Menu menu) { menu_ = std::move(menu); }
  Menu& menu() { return menu_; }
  // Handlers for WM_COMMAND ids and for other messages (private numbers among them).
  void set_command_handler(int id, CommandHandler handler);
  void set_message_handler(Uint message, MessageHandler handler);
  void on_paint(Canvas& canvas) override;

  static inline constexpr int kStatusBarId = 59393;

 protected:
  // WM_COMMAND without a handler; true when handled.
  virtual bool on_command(int id);
  // WM_CLOSE: the default destroys the frame.
  virtual void on_close();
  LResult window_proc(Uint message, WParam wparam, LParam lparam) override;

 private:
  void place_status_bar();
  Menu menu_;
  std::unique_ptr<StatusBar> status_bar_;
  std::map<int, CommandHandler> commands_;
  std::map<Uint, MessageHandler> messages_;
};

}  // namespace platform::ui
