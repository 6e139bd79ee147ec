// CFileViewClient: what a page window's browser reports, turned into messages to the view
// on the main thread. The client outlives the view (the main view keeps it until the
// engine has ended); once the view has gone, notices are dropped.
//
// Thread: the handlers run on the engine's UI thread; Attach, Detach and the view's reads
// on the main thread. The lock guards the view's window and the texts handed over.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/mutex.h"
#include "platform/web/handlers.h"
#include "platform/win/types.h"

// Messages from the client to its view (numbers private to the view).
inline constexpr platform::win::Uint WM_FILEVIEW_TITLE = platform::win::WM_USER + 0x132;
inline constexpr platform::win::Uint WM_FILEVIEW_POPUP = platform::win::WM_USER + 0x133;
// SIZE_MAXSHOW: the WM_SIZE that a navigation of a pop-up's view sends.
inline constexpr platform::win::WParam kSizeMaxShow = 3;

class CFileViewClient : public platform::web::BrowserClient,
                        public platform::web::DisplayHandler,
                        public platform::web::LifeSpanHandler,
                        public platform::web::RequestHandler {
 public:
  using Browser = platform::web::Browser;

  // The view's and its frame's windows; `bResizeOnNavigate` for a pop-up's view.
  void Attach(platform::win::Hwnd hView, platform::win::Hwnd hFrame, bool bResizeOnNavigate);
  void Detach();
  std::string Title() const;
  // The view's answer to WM_FILEVIEW_POPUP: the new window's browser, or null.
  void SetPopupHost(std::shared_ptr<Browser> host);

  DisplayHandler* display_handler() override { return this; }
  LifeSpanHandler* life_span_handler() override { return this; }
  RequestHandler* request_handler() override { return this; }

  void on_title_change(Browser& browser, const std::string& title) override;
  std::shared_ptr<Browser> on_new_window(Browser& opener,
                                         const platform::web::PopupRequest& request) override;
  bool on_window_closing(Browser& browser) override;
  bool on_before_browse(Browser& browser, const platform::web::FrameInfo& frame,
                        const std::string& url, bool user_gesture) override;

 private:
  mutable platform::Mutex m_mutex;
  platform::win::Hwnd m_hView ATELION_GUARDED_BY(m_mutex) = platform::win::kNoWindow;
  platform::win::Hwnd m_hFrame ATELION_GUARDED_BY(m_mutex) = platform::win::kNoWindow;
  bool m_bResizeOnNavigate ATELION_GUARDED_BY(m_mutex) = false;
  std::string m_strTitle ATELION_GUARDED_BY(m_mutex);
  std::shared_ptr<Browser> m_popupHost ATELION_GUARDED_BY(m_mutex);
};
