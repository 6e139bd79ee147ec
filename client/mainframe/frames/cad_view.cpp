/*
 * Shows a drawing through an embedded viewer control and decides how that control gets the file.
 * OnInitialUpdate creates the control, sends its settings and starts a timer; the first tick,
 * handled in window_proc, runs OpenDrawing, which reads the request from the app and picks a local
 * open, a fetch by the control, or a fetch followed by an open. Size messages pass through
 * PlaceControl, and WM_DESTROY closes the control. If the control can't be created, no timer
 * starts and the view stays empty.
 */
#include "client/mainframe/frames/cad_view.h"

#include <filesystem>

#include "client/app/atelion_app.h"
#include "client/sysutil/system_utils.h"
#include "platform/ui/paint/ui_types.h"
#include "platform/ui/users/message_box.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace com = platform::com;
namespace ui = platform::ui;
namespace win = platform::win;

namespace {

// The viewer's calls (dispatch ids).
enum ViewerCall : com::DispId {
  // The fetch ids go by file type and form: 34 and 38 are used without a local path, 36 and 40 for
  // mark-up, and 63 and 62 take the local path and the server's time as well.
  kOpenView = 8,
  kFetchType1 = 34,
  kFetchType1Markup = 36,
  kFetchType2 = 38,
  kFetchType2Markup = 40,
  kLastError = 44,
  kFtpInfo = 45,
  kInitView = 47,
  kDriver = 49,
  kSkin = 52,
  kUserName = 55,
  kMarkupMode = 57,
  kOpenMarkup = 61,
  kFetchType2Copy = 62,
  kFetchType1Copy = 63,
};

}  // namespace

bool IsViewerCopyCurrent(const std::string& strLocalFile, const std::string& strModifyTime) {
  std::error_code ec;
  // Fixed-width fields with the largest unit first make text order equal time order: a copy
  // written at 07:08:09 is current for a server time of 07:08:09, but not for 07:08:10 on the same
  // day. With `ec`, a path that can't be examined counts as missing instead of throwing.
  return !strLocalFile.empty() && std::filesystem::exists(strLocalFile, ec) &&
         strModifyTime <= GetFileModifyTime(strLocalFile);
}

CCADView::~CCADView() {
  m_wndViewer.DestroyWindow();
}

void CCADView::OnInitialUpdate() {
  if (!m_wndViewer.Create("PlanoraX", hwnd(), client_rect(), IDC_PLANORAX, true).ok()) {
    ui::app_message_box(kViewerFailedText, ui::MB_OK, hwnd());
    return;
  }
  // Set-up answers mean nothing to the view.
  (void)m_wndViewer.Put(kSkin, IntArg(m_app.m_nViewerSkin));
  (void)m_wndViewer.Call(kUserName, {TextArg(m_app.Session().m_strUserName)});
  (void)m_wndViewer.Put(kMarkupMode, IntArg(m_app.m_bViewerMarkup));
  (void)m_wndViewer.Call(kOpenView, {TextArg("")});
  (void)m_wndViewer.Call(kInitView, {IntArg(0), IntArg(0), IntArg(0), IntArg(0), IntArg(0)});
  (void)m_wndViewer.Call(kDriver, {IntArg(m_app.m_nViewerDriver)});
  win::set_timer(hwnd(), IDT_OPEN_DRAWING, kOpenDrawingDelayMs);
}

void CCADView::OpenDrawing() {
  // The request is read at the tick, not when the view is made, so the app's fields must still
  // hold it 200 ms after set-up.
  m_strUrl = m_app.m_strRequestUrl;
  const bool bMarkup = m_app.m_bViewerMarkup != 0;
  const std::string& local = m_app.m_strViewerLocalFile;
  const int nType = m_app.m_nViewFileType;
  // A call that fails outright counts as a negative answer.
  auto Answer = [](const platform::Result<int>& called) {
    return called.ok() ? called.value() : -1;
  };
  int result = 0;
  if (nType == 1 || nType == 2) {
    if (IsViewerCopyCurrent(local, m_app.m_strViewerModifyTime)) {
      result = Answer(m_wndViewer.Call(bMarkup ? kOpenMarkup : kOpenView, {TextArg(local)}));
    } else {
      if (nType == 2)
        // A server the viewer refuses fails the fetch below, which is told.
        (void)m_wndViewer.Call(kFtpInfo, {TextArg(m_app.m_strFtpInfo)});
      // The empty path is tested before the mode, so without a local path mark-up uses the plain
      // fetch too.
      if (local.empty()) {
        result = Answer(m_wndViewer.Call(nType == 1 ? kFetchType1 : kFetchType2,
                                         {TextArg(m_strUrl), TextArg("")}));
      } else if (bMarkup) {
        result = Answer(m_wndViewer.Call(nType == 1 ? kFetchType1Markup : kFetchType2Markup,
                                         {TextArg(m_strUrl), TextArg(m_strUrl)}));
      } else {
        result = Answer(m_wndViewer.Call(
            nType == 1 ? kFetchType1Copy : kFetchType2Copy,
            {TextArg(m_strUrl), TextArg(local), TextArg(m_app.m_strViewerModifyTime)}));
        // The copy is opened only after a fetch that did not fail; otherwise the fetch's negative
        // answer stays in `result` and leads to the message below.
        if (result >= 0)
          result = Answer(m_wndViewer.Call(kOpenView, {TextArg(local)}));
      }
    }
  } else {
    result = Answer(m_wndViewer.Call(bMarkup ? kOpenMarkup : kOpenView, {TextArg(m_strUrl)}));
  }
  if (result < 0)
    ui::app_message_box(m_wndViewer.CallText(kLastError), ui::MB_OK, hwnd());
}

void CCADView::PlaceControl() {
  // WM_SIZE also arrives while the view has no control: before OnInitialUpdate, or after a failed
  // creation.
  if (!m_wndViewer.Exists())
    return;
  const win::Rect client = client_rect();
  // 2 pixels right and up, 2 narrower, the client's height.
  const win::Rect area{2, -2, client.width(), client.height() - 2};
  // For a client area of 800 by 600, `area` is {2, -2, 800, 598}: 798 wide and 600 high.
  win::set_window_pos(m_wndViewer.GetSafeHwnd(), win::HWND_TOP, area, win::SWP_NOZORDER);
  win::send_message(m_wndViewer.GetSafeHwnd(), win::WM_SIZE, 0,
                    ui::make_point_lparam(area.width(), area.height()));
}

win::LResult CCADView::window_proc(win::Uint message, win::WParam wparam, win::LParam lparam) {
  switch (message) {
    case win::WM_SIZE: {
      win::LResult result = CFrameView::window_proc(message, wparam, lparam);
      PlaceControl();
      return result;
    }
    case win::WM_TIMER:
      if (wparam == IDT_OPEN_DRAWING) {
        // The timer would repeat, and a message box in OpenDrawing runs its own message loop, so
        // the timer must be stopped first or the file could be opened again.
        win::kill_timer(hwnd(), IDT_OPEN_DRAWING);
        OpenDrawing();
        return 0;
      }
      return CFrameView::window_proc(message, wparam, lparam);
    case win::WM_DESTROY:
      // The control is closed while its parent window still exists; the destructor's later call
      // then finds nothing left to close.
      m_wndViewer.DestroyWindow();
      return CFrameView::window_proc(message, wparam, lparam);
    default:
      return CFrameView::window_proc(message, wparam, lparam);
  }
}
