// CMainFrame: the requests for secondary windows (page windows, pop-ups, the design window
// and the drawing viewers), and the About box.
#include "client/app/atelion_app.h"
#include "client/mainframe/about_dlg.h"
#include "client/mainframe/main_frame.h"
#include "client/mainframe/mainframe_ids.h"

namespace win = platform::win;
using namespace mainframe;

bool CMainFrame::RunFrameCommand(win::WParam code) {
  switch (code) {
    case CLCMD_OPEN_DESIGN:
      m_app.OpenDesignWindow(kDesignFrameTitle);
      return true;
    case CLCMD_OPEN_IE:
      m_app.OpenIEWindow();
      return true;
    case CLCMD_OPEN_DWG_VIEWER:
      m_app.OpenDwgViewerWindow();
      return true;
    case CLCMD_MARK_DWG_VIEWER:
      m_app.OpenMarkupViewerWindow();
      return true;
    default:
      return false;
  }
}

win::LResult CMainFrame::OnOpenPopupFrame() {
  // The view's address, for the sender on this thread (a page window's pop-up).
  return reinterpret_cast<win::LResult>(
      m_app.OpenPageFrame(m_app.m_strRequestUrl, m_app.m_strRequestTitle));
}

void CMainFrame::OnAppAbout() {
  CAboutDlg dlg(m_app, hwnd());
  (void)dlg.do_modal();
}
