// CFileView: a page window's view, a browser of the client's engine over the whole view
// that offers none of the client's extensions (it stands for the system's own browser).
// Its page's title becomes the frame's caption unless it holds "http:"; a pop-up of the
// page opens in a new page window (WM_OPEN_POPUP_FRAME to the main window) whose browser
// takes the pop-up's page over; the page's window.close() closes the frame instead, so
// that the main page hears of it.
//
// Thread: the main (UI) thread. The browser's notices arrive on the engine's UI thread
// and reach the view by messages (CFileViewClient).
#pragma once

#include <memory>
#include <string>

#include "client/mainframe/frames/file_frame.h"
#include "platform/web/browser.h"

class CAtelionApp;
class CFileViewClient;

class CFileView : public CFrameView {
 public:
  // `app` must outlive the view.
  explicit CFileView(CAtelionApp& app);
  ~CFileView() override;

  // The request's address (with the session key where it goes) in a new browser; an empty
  // address leaves the browser blank for a pop-up to fill.
  void OnInitialUpdate() override;
  bool ShowsEngineBrowser() const override { return true; }

  // The address the view was given and the page's last title.
  const std::string& GetUrl() const { return m_strUrl; }
  std::string GetTitle() const;
  // The view's browser; null when the engine is not running.
  std::shared_ptr<platform::web::Browser> GetBrowser() const { return m_browser; }

 protected:
  const char* ViewClassName() const override { return "AtelionFileView"; }
  platform::win::LResult window_proc(platform::win::Uint message, platform::win::WParam wparam,
                                     platform::win::LParam lparam) override;

 private:
  friend class CFileViewClient;
  void OnTitleChanged();
  void OnOpenPopup();
  void FitBrowser(int nWidth, int nHeight);

  CAtelionApp& m_app;
  std::string m_strUrl;
  std::shared_ptr<CFileViewClient> m_client;  // the engine keeps it until it ends
  std::shared_ptr<platform::web::Browser> m_browser;
};
