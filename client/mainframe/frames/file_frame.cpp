/*
 * Creates the pop-up frames that each hold one view, and keeps them in a list that owns them.
 * CreateFileFrame builds a frame, LoadFrame gives it a window and then the view's window inside
 * it, and only a frame that loaded fully joins the list. From then on the frame fits the view to
 * its size and tells the main window when it closes. A closed window's object stays in the list
 * until the next creation or count removes it.
 */
#include "client/mainframe/frames/file_frame.h"

#include <algorithm>
#include <vector>

#include "client/app/atelion_app.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "platform/thread_check.h"
#include "platform/ui/frames/menu.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

// The frame's styles: a bordered pop-up with a system menu; the title is the kit's
// add-to-title style, which has no effect here.
constexpr win::Uint kFileFrameStyle = win::WS_POPUP | ui::WS_BORDER | ui::WS_SYSMENU;

// Main thread only.
std::vector<std::unique_ptr<CFileFrame>>& Frames() {
  static std::vector<std::unique_ptr<CFileFrame>> frames;
  return frames;
}

void ForgetClosedFrames() {
  std::erase_if(Frames(), [](const std::unique_ptr<CFileFrame>& frame) {
    return frame->hwnd() == win::kNoWindow || !win::is_window(frame->hwnd());
  });
}

}  // namespace

platform::Result<void> CFrameView::Create(win::Hwnd hFrame, const win::Rect& rect) {
  win::CreateParams params;
  params.class_name = ViewClassName();
  params.style = win::WS_CHILD | win::WS_VISIBLE;
  params.parent = hFrame;
  params.rect = rect;
  ATELION_RETURN_IF_ERROR(create(params));
  // The view can refuse although its window was made, so this flag has to be checked after
  // create() has succeeded.
  if (m_bCreateFailed) {
    // A window that is gone already needs no destroying.
    (void)destroy();
    return platform::Error{mainframe::kErrorWindowNotCreated, "the view refused its creation"};
  }
  return platform::Success{};
}

CFileFrame::~CFileFrame() {
  // The window is destroyed while `m_view` still exists, so the view object is there to handle its
  // own window's destruction.
  if (hwnd() != win::kNoWindow && win::is_window(hwnd()))
    // A window that is gone already needs no destroying.
    (void)destroy();
  m_view.reset();
}

platform::Result<void> CFileFrame::LoadFrame(std::unique_ptr<CFrameView> view) {
  // The view is stored before the frame's window is made but has no window of its own yet;
  // PlaceView checks for that when a size message comes early.
  m_view = std::move(view);
  ui::FrameParams params;
  params.title = m_app.m_strRequestTitle;
  params.style = kFileFrameStyle;
  params.owner = m_app.m_hMainWnd;
  params.rect = win::get_window_rect(m_app.m_hMainWnd);
  ATELION_RETURN_IF_ERROR(create_frame(params));
  platform::Result<void> made = m_view->Create(hwnd(), client_rect());
  if (!made.ok()) {
    // A window that is gone already needs no destroying.
    (void)destroy();
    return made;
  }
  // Runs last because the view builds its content inside its finished window. It returns nothing,
  // so a view that fails here still leaves an open frame.
  m_view->OnInitialUpdate();
  return platform::Success{};
}

void CFileFrame::OnCreate() {
  set_menu(ui::Menu());
  set_text(m_app.m_strRequestTitle.get());
  if (m_app.m_bPopupWindow)
    win::set_window_pos(hwnd(), win::HWND_TOPMOST, {}, win::SWP_NOMOVE | win::SWP_NOSIZE);
}

void CFileFrame::OnEnable(bool bEnable) {
  // The new state is passed on only to the windows listed after this one, and among them only to
  // those that are frames of this process's kit.
  const std::vector<win::Hwnd> windows = win::enum_windows();
  auto self = std::find(windows.begin(), windows.end(), hwnd());
  if (self == windows.end())
    return;
  for (auto it = std::next(self); it != windows.end(); ++it)
    if (dynamic_cast<ui::Frame*>(ui::Window::from_handle(*it)))
      win::enable_window(*it, bEnable);
}

void CFileFrame::PlaceView() {
  if (m_view && m_view->hwnd() != win::kNoWindow)
    m_view->move(client_rect());
}

void CFileFrame::on_close() {
  // A send, not a post: the main window has handled the notice before this frame goes on to close.
  if (m_app.m_hMainWnd != win::kNoWindow)
    win::send_message(m_app.m_hMainWnd, mainframe::WM_CLIENT_COMMAND, mainframe::CLCMD_IE_CLOSED,
                      0);
  Frame::on_close();
}

win::LResult CFileFrame::window_proc(win::Uint message, win::WParam wparam, win::LParam lparam) {
  switch (message) {
    case win::WM_CREATE:
      OnCreate();
      return Frame::window_proc(message, wparam, lparam);
    case win::WM_ENABLE:
      OnEnable(wparam != 0);
      return 0;
    case win::WM_SIZE: {
      win::LResult result = Frame::window_proc(message, wparam, lparam);
      PlaceView();
      return result;
    }
    default:
      return Frame::window_proc(message, wparam, lparam);
  }
}

CFileFrame* CreateFileFrame(CAtelionApp& app, std::unique_ptr<CFrameView> view) {
  // Closed frames are dropped before the new one is added. The list holds pointers, so its growth
  // does not move a frame, and the returned pointer stays good until that frame is removed.
  ForgetClosedFrames();
  auto frame = std::make_unique<CFileFrame>(app);
  if (!frame->LoadFrame(std::move(view)).ok())
    return nullptr;
  Frames().push_back(std::move(frame));
  return Frames().back().get();
}

int OpenFileFrameCount() {
  ForgetClosedFrames();
  return static_cast<int>(Frames().size());
}

void CloseFileFrames() {
  // Clearing the list runs each frame's destructor, which destroys a window that is still open.
  Frames().clear();
}

void CloseBrowserFileFrames() {
  std::erase_if(Frames(), [](const std::unique_ptr<CFileFrame>& frame) {
    // A frame without a view is kept, as are those whose view does not report an engine browser.
    return frame->GetActiveView() != nullptr && frame->GetActiveView()->ShowsEngineBrowser();
  });
}
