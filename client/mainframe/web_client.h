// CWebClient: the browser-side client of the main browser and of every pop-up browser.
// It decides which pop-ups open, names downloads and opens finished ones, replaces the
// engine's context menu and JavaScript dialogs by Chinese ones, shows an error page
// when a load fails, and keeps the list of its browsers.
//
// Thread: every handler runs on the engine's UI thread; GetBrowser, BrowserCount and
// WaitUntilAllClosed may be called from any thread (the view calls them on the main
// thread). The application object must outlive the client; the client must outlive
// every browser made with it (the view shuts the engine down first).
//
// The engine cancels requests for HTTP credentials at once by itself, so the client has
// no handler for them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/web/browser.h"
#include "platform/web/handlers.h"

class CAtelionApp;

// JavaScript dialog captions.
inline constexpr const char* kAlertCaption = "提醒";
inline constexpr const char* kConfirmCaption = "询问";
// A load error the client leaves alone: a navigation replaced by another.
inline constexpr int kLoadErrorAborted = -3;

class CWebClient : public platform::web::BrowserClient,
                   public platform::web::DisplayHandler,
                   public platform::web::LifeSpanHandler,
                   public platform::web::LoadHandler,
                   public platform::web::ContextMenuHandler,
                   public platform::web::DownloadHandler,
                   public platform::web::JsDialogHandler {
 public:
  using Browser = platform::web::Browser;
  using FrameInfo = platform::web::FrameInfo;

  explicit CWebClient(CAtelionApp& app);

  // The first browser made with this client; null before it exists. The view keeps the
  // engine's reference to it, which keeps it alive.
  Browser* GetBrowser() const;
  int BrowserCount() const;
  // Waits until every browser of the client has closed; false when the time ran out.
  bool WaitUntilAllClosed(std::chrono::milliseconds timeout);
  // Set when the last browser is about to close.
  bool IsClosing() const;

  // -- BrowserClient
  DisplayHandler* display_handler() override { return this; }
  LifeSpanHandler* life_span_handler() override { return this; }
  LoadHandler* load_handler() override { return this; }
  ContextMenuHandler* context_menu_handler() override { return this; }
  DownloadHandler* download_handler() override { return this; }
  JsDialogHandler* js_dialog_handler() override { return this; }

  // -- LifeSpanHandler
  bool on_before_popup(Browser& opener, const FrameInfo& frame,
                       const platform::web::PopupRequest& request) override;
  void on_after_created(Browser& browser) override;
  bool do_close(Browser& browser) override;
  void on_before_close(Browser& browser) override;

  // -- LoadHandler
  void on_load_error(Browser& browser, const FrameInfo& frame, int error_code,
                     const std::string& error_text, const std::string& failed_url) override;

  // -- ContextMenuHandler
  void on_before_context_menu(Browser& browser, const FrameInfo& frame,
                              const platform::web::ContextMenuParams& params,
                              platform::web::MenuModel& model) override;

  // -- DownloadHandler
  void on_before_download(Browser& browser, const platform::web::DownloadItem& item,
                          std::string* target_path, bool* show_dialog) override;
  void on_download_updated(Browser& browser, const platform::web::DownloadItem& item,
                           bool* cancel) override;

  // -- JsDialogHandler
  bool on_js_dialog(Browser& browser, const std::string& origin_url,
                    platform::web::JsDialogType type, const std::string& message,
                    const std::string& default_prompt, platform::web::JsDialogCallback callback,
                    bool* suppress_message) override;

 private:
  CAtelionApp& m_app;
  mutable std::mutex m_mutex;  // guards the members below
  std::condition_variable m_allClosed;
  std::vector<Browser*> m_browsers;  // in creation order; the engine holds them
  Browser* m_mainBrowser = nullptr;  // never cleared
  bool m_bClosing = false;
};

// The page and frame menu, and the labels of the editing commands, as the client shows
// them (type flags as the engine gives them).
void BuildChineseContextMenu(int nTypeFlags, platform::web::MenuModel& model);

// Where a download goes: the work folder and the suggested name; the temporary product
// folder ("Atelion" in the temporary folder) when there is no work folder, so that a
// download never lands at the root of the file system.
std::string DownloadTargetPath(const std::string& strWorkFolder, const std::string& strSuggested);
