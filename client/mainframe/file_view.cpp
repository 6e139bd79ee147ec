/*
 * Runs a browser inside a page window and links it to the frame around it. The opening request
 * comes from fields of the app, which are read once in OnInitialUpdate; after that the client's
 * notices arrive as window messages and are handled in window_proc. A pop-up goes the same way
 * round: the fields are filled, the main window is asked for another page window, and that
 * window's browser becomes the host of the pop-up.
 */
#include "client/mainframe/file_view.h"

#include "client/app/atelion_app.h"
#include "client/mainframe/atelion_view.h"
#include "client/mainframe/file_view_client.h"
#include "client/mainframe/frames/file_frame_placement.h"
#include "client/mainframe/main_frame.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "platform/ui/paint/ui_types.h"
#include "platform/win/messages.h"

namespace ui = platform::ui;
namespace web = platform::web;
namespace win = platform::win;

CFileView::CFileView(CAtelionApp& app)
    : m_app(app), m_client(std::make_shared<CFileViewClient>()) {}

// After WM_DESTROY m_browser is already null, so the close here serves a view that never got that
// message. Detach can run twice, here and there.
CFileView::~CFileView() {
  m_client->Detach();
  if (m_browser)
    m_browser->close(true);
}

void CFileView::OnInitialUpdate() {
  m_strUrl = m_app.m_strRequestUrl;
  // The flag serves one window: it is read and cleared before any early return, so that the next
  // page window does not inherit it.
  const bool bResizeOnNavigate = m_app.m_bPopupWindow != 0;
  m_app.m_bPopupWindow = 0;
  CMainFrame* pMainFrame = GetMainFrame();
  CAtelionView* pMainView = pMainFrame ? pMainFrame->GetActiveView() : nullptr;
  web::Engine* engine = pMainView ? pMainView->GetEngine() : nullptr;
  if (!engine)
    return;
  // The settings below carry only a bare pointer to the client, so the main view gets a share of
  // it before the browser is made; the client can then outlive this view.
  pMainView->KeepBrowserClient(m_client);
  m_client->Attach(hwnd(), win::get_parent(hwnd()), bResizeOnNavigate);
  web::BrowserSettings settings;
  settings.parent = hwnd();
  settings.rect = client_rect();
  settings.client = m_client.get();
  settings.offer_extensions = false;
  if (!m_strUrl.empty())
    settings.url =
        PageFrameUrl(m_strUrl, m_app.Session().m_strHomeUrl, m_app.Session().m_strSessionKey);
  auto browser = engine->create_browser(settings);
  // Without a browser the view stays empty.
  if (browser.ok())
    m_browser = std::move(browser).value();
}

std::string CFileView::GetTitle() const {
  return m_client->Title();
}

void CFileView::OnTitleChanged() {
  const std::string title = m_client->Title();
  if (title.find("http:") != std::string::npos)
    return;
  if (auto* frame = ui::Window::from_handle(win::get_parent(hwnd())))
    frame->set_text(title);
}

// The request fields must be complete before the message is sent: the new view's OnInitialUpdate
// runs inside that call, takes the empty address as a blank browser and clears m_bPopupWindow.
void CFileView::OnOpenPopup() {
  m_app.m_nWindowShowType = 2;
  m_app.m_nWindowWidth = mainframe::kPopupFrameWidthPx;
  m_app.m_nWindowHeight = mainframe::kPopupFrameHeightPx;
  m_app.m_bPopupWindow = 1;
  m_app.m_strRequestUrl = "";
  m_app.m_strRequestTitle = mainframe::kPopupFrameTitle;
  // The main window answers the new window's view (same thread: a real address).
  const win::LResult answer =
      win::send_message(m_app.m_hMainWnd, mainframe::WM_OPEN_POPUP_FRAME, 0, 0);
  // The number is read back as a ui::Window pointer, so the answering side must convert to that
  // type before making it a number. An answer of 0 gives a null view, and the client is then told
  // that there is no host.
  auto* view = dynamic_cast<CFileView*>(reinterpret_cast<ui::Window*>(answer));
  m_client->SetPopupHost(view ? view->GetBrowser() : nullptr);
}

void CFileView::FitBrowser(int nWidth, int nHeight) {
  if (m_browser)
    m_browser->set_bounds({0, 0, nWidth, nHeight});
}

win::LResult CFileView::window_proc(win::Uint message, win::WParam wparam, win::LParam lparam) {
  switch (message) {
    case win::WM_SIZE: {
      win::LResult result = CFrameView::window_proc(message, wparam, lparam);
      // This message carries no size, and 0 by 0 would make the browser vanish, so the size comes
      // from the parent frame.
      if (wparam == kSizeMaxShow && lparam == 0) {
        // Before a pop-up's page arrives: the frame's client area.
        if (auto* frame = ui::Window::from_handle(win::get_parent(hwnd()))) {
          const win::Rect area = frame->client_rect();
          FitBrowser(area.width(), area.height());
        }
        return result;
      }
      // The width is in the low 16 bits and the height in the high ones: 800 by 600 arrives as 600
      // * 65536 + 800 = 39322400.
      const ui::Point size = ui::point_from_lparam(lparam);
      FitBrowser(size.x, size.y);
      return result;
    }
    case WM_FILEVIEW_TITLE:
      OnTitleChanged();
      return 0;
    case WM_FILEVIEW_POPUP:
      // Only the view's own client, on the engine's thread of this process, asks.
      OnOpenPopup();
      return 0;
    case win::WM_DESTROY:
      m_client->Detach();
      if (m_browser)
        m_browser->close(true);
      // The engine may end after the window: nothing touches the browser again.
      m_browser.reset();
      return CFrameView::window_proc(message, wparam, lparam);
    default:
      return CFrameView::window_proc(message, wparam, lparam);
  }
}
