// CMSgPopupWindow: the reminder that a monitored file was changed, a desktop alert of
// the UI kit: icon 128, "当前文件已经被修改，请注意保存！" and the link "点击开始同步",
// which closes it and posts the pending-sync command to the main window. It slides in,
// is slightly transparent with a small caption, and closes by itself after 5 seconds.
// Thread: the main (UI) thread.
#pragma once

#include "platform/ui/frames/desktop_alert.h"

inline constexpr const char* kChangeReminderText = "当前文件已经被修改，请注意保存！";
inline constexpr const char* kChangeReminderLinkText = "点击开始同步";
inline constexpr platform::win::Uint kChangeReminderCloseMs = 5000;
inline constexpr int kChangeReminderAnimationSpeed = 30;
inline constexpr int kChangeReminderTransparency = 200;  // of 255

class CMSgPopupWindow : public platform::ui::DesktopAlert {
 public:
  // Shows the reminder; its link posts its command to `hMainWnd`.
  platform::Result<void> Show(platform::win::Hwnd hMainWnd);
};
