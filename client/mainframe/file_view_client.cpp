#include "client/mainframe/file_view_client.h"

#include <utility>

#include "platform/win/messages.h"

namespace win = platform::win;

void CFileViewClient::Attach(win::Hwnd hView, win::Hwnd hFrame, bool bResizeOnNavigate) {
  platform::MutexLock lock(m_mutex);
  m_hView = hView;
  m_hFrame = hFrame;
  m_bResizeOnNavigate = bResizeOnNavigate;
}

void CFileViewClient::Detach() {
  platform::MutexLock lock(m_mutex);
  m_hView = win::kNoWindow;
  m_hFrame = win::kNoWindow;
  m_popupHost.reset();
}

std::string CFileViewClient::Title() const {
  platform::MutexLock lock(m_mutex);
  return m_strTitle;
}

void CFileViewClient::SetPopupHost(std::shared_ptr<Browser> host) {
  platform::MutexLock lock(m_mutex);
  m_popupHost = std::move(host);
}

void CFileViewClient::on_title_change(Browser&, const std::string& title) {
  win::Hwnd view;
  {
    platform::MutexLock lock(m_mutex);
    m_strTitle = title;
    view = m_hView;
  }
  if (view != win::kNoWindow)
    // A view gone meanwhile has no caption to set.
    (void)win::post_message(view, WM_FILEVIEW_TITLE, 0, 0);
}

std::shared_ptr<CFileViewClient::Browser> CFileViewClient::on_new_window(
    Browser&, const platform::web::PopupRequest&) {
  win::Hwnd view;
  {
    platform::MutexLock lock(m_mutex);
    m_popupHost.reset();
    view = m_hView;
  }
  if (view == win::kNoWindow)
    return nullptr;
  // The view opens the new window on the main thread and leaves its browser here.
  win::send_message(view, WM_FILEVIEW_POPUP, 0, 0);
  platform::MutexLock lock(m_mutex);
  return std::exchange(m_popupHost, nullptr);
}

bool CFileViewClient::on_window_closing(Browser&) {
  win::Hwnd frame;
  {
    platform::MutexLock lock(m_mutex);
    frame = m_hFrame;
  }
  if (frame != win::kNoWindow)
    // A frame gone meanwhile is closed already.
    (void)win::post_message(frame, win::WM_CLOSE, 0, 0);
  // The frame closes the browser with itself.
  return true;
}

bool CFileViewClient::on_before_browse(Browser&, const platform::web::FrameInfo& frame,
                                       const std::string&, bool) {
  win::Hwnd view;
  {
    platform::MutexLock lock(m_mutex);
    view = m_bResizeOnNavigate && frame.is_main ? m_hView : win::kNoWindow;
  }
  if (view != win::kNoWindow)
    // The view sizes its browser to the frame before the page arrives; a view gone
    // meanwhile has nothing to size.
    (void)win::post_message(view, win::WM_SIZE, kSizeMaxShow, 0);
  return false;
}
