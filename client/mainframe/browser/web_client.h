// CWebClient: the browser-side client of the main browser and of every pop-up browser.
// Beside what every browser client of the system does (common/webclient: the list of its
// browsers, the Chinese context menu and JavaScript dialogs), it decides which pop-ups
// open, names downloads and opens finished ones, and shows an error page when a load
// fails.
//
// Thread: every handler runs on the engine's UI thread, and checks it (the first handler
// called names it); the session is read as a copy (CAtelionApp::Session). What the app does
// for a handler (the pop-up's download, opening a file or an address with the shell) is
// posted to the main thread, which owns the app's objects; the handler does not wait for it.
// GetBrowser, BrowserCount and WaitUntilAllClosed may be called from any thread (the view calls
// them on the main thread). The application object must outlive the client; the client must outlive
// every browser made with it (the view shuts the engine down first).
//
// The engine cancels requests for HTTP credentials at once by itself, so the client has
// no handler for them.
#pragma once

#include <functional>
#include <string>

#include "common/webclient/web_client_base.h"
#include "platform/thread_check.h"
#include "platform/web/browser.h"
#include "platform/web/handlers.h"

class CAtelionApp;

// A load error the client leaves alone: a navigation replaced by another.
inline constexpr int kLoadErrorAborted = -3;

class CWebClient : public CWebClientBase, public platform::web::DownloadHandler {
 public:
  explicit CWebClient(CAtelionApp& app);

  // -- BrowserClient
  DownloadHandler* download_handler() override { return this; }
  // A message to the browser side goes on unchanged to the renderer side of the same
  // browser; the answer is whether it could be sent.
  bool on_process_message_received(Browser& browser, platform::web::ProcessId source,
                                   const platform::web::ProcessMessage& message) override;

  // -- ContextMenuHandler
  // Command 132 (the engine's view-source) opens the developer tools inside the browser's
  // window, at the element at 10,10 of the page.
  bool on_context_menu_command(Browser& browser, const FrameInfo& frame,
                               const platform::web::ContextMenuParams& params,
                               int command_id) override;

  // -- LifeSpanHandler
  bool on_before_popup(Browser& opener, const FrameInfo& frame,
                       const platform::web::PopupRequest& request) override;
  // A page's window.close() closes a pop-up; the main browser stays, as the host of a main
  // window refuses it.
  bool on_window_closing(Browser& browser) override;
  // The main browser closed: `closed` (OnMainBrowserClosed) runs, on the engine's thread.
  void on_before_close(Browser& browser) override;

  // What runs when the main browser has closed, whoever closed it; set before it is made.
  void OnMainBrowserClosed(std::function<void()> closed) {
    m_mainBrowserClosed = std::move(closed);
  }

  // -- LoadHandler
  void on_load_error(Browser& browser, const FrameInfo& frame, int error_code,
                     const std::string& error_text, const std::string& failed_url) override;

  // -- DownloadHandler
  void on_before_download(Browser& browser, const platform::web::DownloadItem& item,
                          std::string* target_path, bool* show_dialog) override;
  void on_download_updated(Browser& browser, const platform::web::DownloadItem& item,
                           bool* cancel) override;

 private:
  // `work` runs on the main thread once the main window takes it.
  void PostToMainThread(std::function<void(CAtelionApp&)> work);

  CAtelionApp& m_app;
  std::function<void()> m_mainBrowserClosed;  // set on the main thread before any browser
  platform::ThreadChecker m_uiThread;         // the engine's UI thread
};

// Where a download goes: the work folder and the suggested name, with what no Windows
// file name holds put as "_" ("a:b.pdf" lands as "a_b.pdf"); the temporary product folder
// ("Atelion" in the temporary folder) when there is no work folder, so that a download
// never lands at the root of the file system.
std::string DownloadTargetPath(const std::string& strWorkFolder, const std::string& strSuggested);
