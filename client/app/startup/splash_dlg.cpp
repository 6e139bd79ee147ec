#include "client/app/startup/splash_dlg.h"

#include <filesystem>
#include <system_error>

#include "client/app/atelion_app.h"
#include "client/app/dialogs/server_probe.h"
#include "client/app/startup_observer.h"
#include "client/sysutil/system_utils.h"
#include "platform/text/format.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/paint/canvas.h"
#include "platform/ui/users/message_box.h"
#include "platform/ui/windows/wait_cursor.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

// Pop-up, system menu, centred, own font: no caption and no border.
constexpr win::Uint kSplashStyle = 0x80080840;

}  // namespace

void RegisterSplashResources() {
  if (!ui::find_dialog(IDD_SPLASH)) {
    ui::DialogTemplate t;
    t.style = kSplashStyle;
    t.rect = {0, 0, 493, 289};
    ui::register_dialog(IDD_SPLASH, t);
  }
  if (ui::load_bitmap(IDB_SPLASH).empty())
    ui::register_bitmap(IDB_SPLASH, ui::Image(kSplashPictureWidthPx, kSplashPictureHeightPx,
                                              ui::rgb(0x1F, 0x4E, 0x79)));
}

CSplashDlg::CSplashDlg(CAtelionApp& app, CStartupObserver* pObserver)
    : ui::Dialog((RegisterSplashResources(), IDD_SPLASH)), m_app(app), m_pObserver(pObserver) {
  set_ends_by_itself();
}

bool CSplashDlg::on_init_dialog() {
  bool focus = ui::Dialog::on_init_dialog();
  std::string folder;
  m_app.GetExeFolder(folder);
  // The built-in picture also stands in when there is no Splash.png, so the painting
  // always has a source.
  auto picture = ui::Image::load_png(folder + kSplashPictureName);
  m_picture = picture.ok() ? picture.value() : ui::load_bitmap(IDB_SPLASH);
  show(true);
  invalidate();
  win::set_timer(hwnd(), kSplashProbeTimer,
                 m_app.m_bAutoStart ? kSplashAutoStartProbeDelayMs : kSplashProbeDelayMs);
  if (m_pObserver)
    m_pObserver->OnSplashShown();
  return focus;
}

bool CSplashDlg::on_erase_background(ui::Canvas&) {
  return false;
}

void CSplashDlg::on_paint(ui::Canvas& canvas) {
  if (!m_picture.empty())
    canvas.draw_image(m_picture, client_rect(),
                      win::Rect{0, 0, m_picture.width(), m_picture.height()});
}

void CSplashDlg::on_timer(win::Uint id) {
  if (id == kSplashProbeTimer) {
    ui::WaitCursor wait;
    win::kill_timer(hwnd(), kSplashProbeTimer);
    Probe();
  } else if (id == kSplashEndTimer) {
    win::kill_timer(hwnd(), kSplashEndTimer);
    end_dialog(ui::IDOK);
  } else {
    ui::Dialog::on_timer(id);
  }
}

void CSplashDlg::Probe() {
  m_app.LoadSettings();
  ForceDirectInternetConnection();
  bool unusedClear = false;
  if (m_app.Session().m_strHomeUrl.empty() &&
      m_app.RunOptions(hwnd(), unusedClear, false) != ui::IDOK) {
    // The session's end cancels the options too: no address is missing then.
    if (!ProbeStoppedBySessionEnd())
      m_strFailure = kStartNoServerAddress;
    end_dialog(ui::IDCANCEL);
    return;
  }
  std::string reply = QueryServerVersion(m_app.Session().m_strHomeUrl);
  if (IsServerAnswer(reply)) {
    ApplyServerVersion(m_app, reply, m_pObserver);
    win::set_timer(hwnd(), kSplashEndTimer, kSplashEndDelayMs);
    if (m_pObserver)
      m_pObserver->OnServerAnswered();
    return;
  }
  // A clear request holds whatever the server says: the program ends, and so does its
  // request.
  ApplyServerVersion(m_app, reply, m_pObserver);
  if (ProbeStoppedBySessionEnd()) {
    end_dialog(ui::IDCANCEL);
    return;
  }
  std::string question =
      platform::text::format(kSplashUnreachableFormat, m_app.Session().m_strHomeUrl.c_str());
  if (ui::app_message_box(question, ui::MB_YESNO | ui::MB_ICONQUESTION, hwnd()) == ui::IDYES)
    m_app.RunOptions(hwnd(), unusedClear, false);
  // The session's end while the person was asked is no failure to reach the server.
  if (!ProbeStoppedBySessionEnd())
    m_strFailure =
        platform::text::format(kStartServerUnreachableFormat, m_app.Session().m_strHomeUrl.c_str());
  end_dialog(ui::IDCANCEL);
}
