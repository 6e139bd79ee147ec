// CAtelionApp: InitInstance's steps before the document template and the main frame.
#include "client/app/atelion_app.h"
#include "client/app/startup/splash_dlg.h"
#include "platform/ui/frames/kit_managers.h"
#include "platform/ui/users/message_box.h"

namespace {

// String resource 57344: the application's name, the caption of the framework's boxes.
constexpr const char* kAppCaption = "Atelion";
// The kit's shared texts: Arial of 14 pixels, thin and bold.
constexpr int kSharedFontHeightPx = 14;

}  // namespace

bool CAtelionApp::StartUp(const std::string& strCommandLine, CStartupObserver* pObserver) {
  platform::ui::set_app_caption(kAppCaption);
  if (ApplyCommandLine(strCommandLine)) {
    // A running client takes over; nothing is handed to it.
    if (!ClaimSingleInstance())
      return false;
  } else if (!m_bPageInstance) {
    // "-clear" and "-autostart" run no check, but take the lock when it is free, so that a
    // plain start beside them finds their main frame as the check would.
    (void)TakeInstanceLock();
  }
  m_recentFiles = LoadRecentFiles(kAppRegistryKey);
  WriteAppPath();
  platform::ui::set_shared_fonts({platform::ui::Font{"Arial", kSharedFontHeightPx, 100, false},
                                  platform::ui::Font{"Arial", kSharedFontHeightPx, 700, false}});
  CSplashDlg splash(*this, pObserver);
  const bool confirmed = splash.do_modal() == platform::ui::IDOK;
  m_strStartFailure = confirmed ? "" : splash.Failure();
  return confirmed;
}
