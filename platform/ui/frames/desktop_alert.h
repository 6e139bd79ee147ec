// The desktop-alert pop-up: a small top-level window with an icon, a text and a link;
// a click on the link posts its command to the owner and closes the pop-up; it closes
// by itself after auto_close_ms of the message clock (a virtual clock in tests).
// Animation, speed and transparency are kept for what they would look like.
// Thread: the owner's UI thread, whose message loop runs the timer.
#pragma once

#include <string>

#include "platform/ui/windows/window.h"

namespace platform::ui {

// The window class of the pop-up, for FindWindow.
inline constexpr const char* kDesktopAlertClass = "DesktopAlertWnd";
inline constexpr Uint kAlertCloseTimerId = 1;

enum class AlertAnimation { kNone, kUnfold, kSlide, kFade };

struct DesktopAlertParams {
  Hwnd owner = kNoWindow;
  Image icon;
  std::string caption;
  std::string text;
  std::string link_text;
  int link_command = 0;    // posted to the owner as WM_COMMAND
  Uint auto_close_ms = 0;  // 0: stays until closed
  AlertAnimation animation = AlertAnimation::kNone;
  int animation_speed = 30;
  int transparency = 255;
  bool small_caption = false;
};

class DesktopAlert : public Window {
 public:
  Result<void> show_alert(DesktopAlertParams params);
  const DesktopAlertParams& params() const { return params_; }
  bool is_open() const { return hwnd() != kNoWindow; }
  Rect link_rect() const;
  // What a click on the link does.
  void click_link();
  void on_paint(Canvas& canvas) override;

 protected:
  LResult window_proc(Uint message, WParam wparam, LParam lparam) override;

 private:
  DesktopAlertParams params_;
};

}  // namespace platform::ui
