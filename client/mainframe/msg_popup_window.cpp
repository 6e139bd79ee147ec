/*
 * Collects the change reminder's texts, timing and look into one parameter set and hands it to the
 * base class's show_alert, whose result goes back to the caller unchanged.
 */
#include "client/mainframe/msg_popup_window.h"

#include "client/mainframe/resources/mainframe_ids.h"
#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;

platform::Result<void> CMSgPopupWindow::Show(platform::win::Hwnd hMainWnd) {
  ui::DesktopAlertParams params;
  params.owner = hMainWnd;
  // RegisterMainFrameResources puts the picture under this number, so it has to run before.
  params.icon = ui::load_icon(mainframe::IDR_MAINFRAME);
  params.text = kChangeReminderText;
  params.link_text = kChangeReminderLinkText;
  params.link_command = mainframe::ID_SYNC_PENDING;
  params.auto_close_ms = kChangeReminderCloseMs;
  params.animation = ui::AlertAnimation::kSlide;
  params.animation_speed = kChangeReminderAnimationSpeed;
  params.transparency = kChangeReminderTransparency;
  params.small_caption = true;
  return show_alert(std::move(params));
}
