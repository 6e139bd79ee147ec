// The openers of the application object and the creators of the secondary frames.
#include "client/mainframe/file_frame_openers.h"

#include <memory>

#include "client/app/atelion_app.h"
#include "client/mainframe/file_view.h"
#include "client/mainframe/frames/cad_view.h"
#include "client/mainframe/frames/file_frame.h"
#include "client/mainframe/frames/file_frame_placement.h"
#include "client/mainframe/frames/project_view.h"
#include "platform/win/windows.h"

namespace win = platform::win;

namespace {

// Loads the frame with `view`, moves it to `rect` on top of the Z order and shows it.
CFrameView* ShowFrame(CAtelionApp& app, std::unique_ptr<CFrameView> view, const win::Rect& rect) {
  // The view's ownership passes to CreateFileFrame here, so callers get a plain pointer that they
  // must not delete.
  CFileFrame* frame = CreateFileFrame(app, std::move(view));
  if (!frame)
    return nullptr;
  win::set_window_pos(frame->hwnd(), win::HWND_TOP, rect, 0);
  frame->move(rect);
  frame->show(true);
  frame->invalidate();
  return frame->GetActiveView();
}

}  // namespace

// The placement fields are read from the app at the moment of the call, so a caller that wants
// another placement sets them first, as CFileView::OnOpenPopup does with type 2 and its size.
CFrameView* OpenFileViewFrame(CAtelionApp& app) {
  if (app.m_hMainWnd == win::kNoWindow)
    return nullptr;
  const win::Rect rect = PageFrameRect(app.m_nWindowShowType, app.m_nWindowWidth,
                                       app.m_nWindowHeight, win::get_window_rect(app.m_hMainWnd));
  return ShowFrame(app, std::make_unique<CFileView>(app), rect);
}

CFrameView* OpenProjectViewFrame(CAtelionApp& app) {
  if (app.m_hMainWnd == win::kNoWindow)
    return nullptr;
  return ShowFrame(app, std::make_unique<CProjectView>(app),
                   ToolFrameRect(win::get_window_rect(app.m_hMainWnd)));
}

namespace {

// The mode travels through the app rather than the view's constructor, so it is stored before the
// view is made. It is stored even when there is no main window and the answer is null.
CFrameView* OpenViewerFrame(CAtelionApp& app, bool bMarkup) {
  app.m_bViewerMarkup = bMarkup ? 1 : 0;
  if (app.m_hMainWnd == win::kNoWindow)
    return nullptr;
  return ShowFrame(app, std::make_unique<CCADView>(app),
                   ToolFrameRect(win::get_window_rect(app.m_hMainWnd)));
}

}  // namespace

CFrameView* OpenCadViewFrame(CAtelionApp& app) {
  return OpenViewerFrame(app, false);
}

CFrameView* OpenCadMarkupFrame(CAtelionApp& app) {
  return OpenViewerFrame(app, true);
}

// The address reaches the new view through the app: CFileView::OnInitialUpdate copies
// m_strRequestUrl, so it has to be set before the frame is opened.
platform::ui::Window* CAtelionApp::OpenPageFrame(const std::string& strUrl,
                                                 const std::string& strTitle) {
  m_strRequestUrl = strUrl;
  m_strRequestTitle = strTitle;
  return OpenFileViewFrame(*this);
}

// Opens the request already stored. The arguments refer to the same members that OpenPageFrame
// assigns, and a string assigned to itself keeps its value.
platform::ui::Window* CAtelionApp::OpenIEWindow() {
  return OpenPageFrame(m_strRequestUrl, m_strRequestTitle);
}

// Only the title is replaced; the stored address stays, so a later OpenIEWindow still uses it.
platform::ui::Window* CAtelionApp::OpenDesignWindow(const std::string& strTitle) {
  m_strRequestTitle = strTitle;
  return OpenProjectViewFrame(*this);
}

platform::ui::Window* CAtelionApp::OpenDwgViewerWindow() {
  return OpenCadViewFrame(*this);
}

platform::ui::Window* CAtelionApp::OpenMarkupViewerWindow() {
  return OpenCadMarkupFrame(*this);
}
