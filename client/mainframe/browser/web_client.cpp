#include "client/mainframe/browser/web_client.h"

#include <filesystem>

#include "client/app/atelion_app.h"
#include "client/app/page_request.h"
#include "client/app/shell_open.h"
#include "client/exchange/document_opening.h"
#include "client/mainframe/browser/popup_policy.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "client/mainframe/resources/mainframe_resources.h"
#include "client/sysutil/local_name.h"
#include "platform/fs/folders.h"
#include "platform/shell/shell.h"
#include "platform/thread_check.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/web/engine.h"

namespace web = platform::web;

namespace {

void ShellOpenOnMainThread(const CAtelionApp& app, const std::string& target) {
  // A file or an address nothing could open is told, over the main window.
  (void)ShellOpenOrTell({"open", target, "", "", platform::shell::kShowNormal}, app.m_hMainWnd);
}

}  // namespace

CWebClient::CWebClient(CAtelionApp& app) : m_app(app) {
  // Made on the main thread; the engine's UI thread is the first to call a handler.
  m_uiThread.detach();
  RegisterMainFrameResources();
  SetBrowserIcon(platform::ui::load_icon(mainframe::IDR_MAINFRAME));
}

bool CWebClient::on_process_message_received(Browser& browser, web::ProcessId,
                                             const web::ProcessMessage& message) {
  ATELION_CHECK_THREAD(m_uiThread);
  return browser.send_process_message(web::ProcessId::kRenderer, message);
}

// -- context menu ------------------------------------------------------------------------

bool CWebClient::on_context_menu_command(Browser& browser, const FrameInfo&,
                                         const web::ContextMenuParams&, int command_id) {
  ATELION_CHECK_THREAD(m_uiThread);
  if (command_id != web::kMenuIdViewSource)
    return false;
  web::BrowserSettings settings;
  settings.parent = browser.window();
  settings.rect = web::kDevToolsRect;
  settings.client = this;
  // At the element at 10,10 of the page; a browser that is gone shows none.
  (void)browser.show_dev_tools(settings, web::kDevToolsInspectX, web::kDevToolsInspectY);
  return true;
}

// -- life span ---------------------------------------------------------------------------

bool CWebClient::on_before_popup(Browser&, const FrameInfo& frame,
                                 const web::PopupRequest& request) {
  ATELION_CHECK_THREAD(m_uiThread);
  // A file the platform's page hands out: downloaded and opened, never a window. A
  // foreign page gets nothing downloaded in the client's name.
  // A copy: the main thread may be changing the session meanwhile.
  const std::string strHomeUrl = m_app.Session().m_strHomeUrl;
  if (request.target_url.find(kFilePopupMark) != std::string::npos) {
    if (IsPlatformTarget(ServerKeyOf(strHomeUrl), frame.url))
      // The download's dialog tells its own failures.
      PostToMainThread([url = request.target_url](CAtelionApp&) { (void)DownloadAndOpenUrl(url); });
    return true;
  }
  switch (DecidePopup(strHomeUrl, request.target_url)) {
    case PopupAction::kOpenInClient:
      return false;
    case PopupAction::kOpenWithShell:
      // The address goes on as the page wrote it: letter case matters in paths and
      // queries. One nothing could open is told.
      PostToMainThread(
          [url = request.target_url](CAtelionApp& app) { ShellOpenOnMainThread(app, url); });
      return true;
    case PopupAction::kDrop:
      return true;
  }
  return true;
}

bool CWebClient::on_window_closing(Browser& browser) {
  ATELION_CHECK_THREAD(m_uiThread);
  return &browser == GetBrowser();
}

void CWebClient::on_before_close(Browser& browser) {
  ATELION_CHECK_THREAD(m_uiThread);
  const bool main = &browser == GetBrowser();
  CWebClientBase::on_before_close(browser);
  if (main && m_mainBrowserClosed)
    m_mainBrowserClosed();
}

// -- load --------------------------------------------------------------------------------

void CWebClient::on_load_error(Browser& browser, const FrameInfo& frame, int error_code,
                               const std::string& error_text, const std::string& failed_url) {
  ATELION_CHECK_THREAD(m_uiThread);
  if (error_code == kLoadErrorAborted)
    return;
  browser.load_string(BuildLoadErrorPage(failed_url, error_text, error_code), failed_url, frame.id);
}

// -- downloads ---------------------------------------------------------------------------

std::string DownloadTargetPath(const std::string& strWorkFolder, const std::string& strSuggested) {
  std::filesystem::path folder = strWorkFolder;
  if (strWorkFolder.empty()) {
    folder = platform::fs::temp_folder() / "Atelion";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
  }
  // The engine's suggestion comes from the page or the server: it becomes a name Windows
  // could hold, so that the copy is one the page's later calls can name.
  return LocalName::Replacing(strSuggested).In(folder.string());
}

void CWebClient::on_before_download(Browser&, const web::DownloadItem& item,
                                    std::string* target_path, bool* show_dialog) {
  ATELION_CHECK_THREAD(m_uiThread);
  *target_path = DownloadTargetPath(m_app.Session().m_strWorkFolder, item.suggested_name);
  *show_dialog = true;
}

void CWebClient::on_download_updated(Browser& browser, const web::DownloadItem& item, bool*) {
  ATELION_CHECK_THREAD(m_uiThread);
  if (!item.complete)
    return;
  // A window opened only for the download goes away once the file is there. The engine
  // may have closed it already; then its object lives only as long as this call, and
  // asking it to close would reach it after it is gone.
  if (browser.is_popup() && !browser.has_document() && !browser.closed())
    browser.close(false);
  // Programs, scripts and the like stay in their folder unopened.
  if (platform::shell::is_dangerous_type(item.full_path))
    return;
  PostToMainThread([path = item.full_path](CAtelionApp& app) { ShellOpenOnMainThread(app, path); });
}

void CWebClient::PostToMainThread(std::function<void(CAtelionApp&)> work) {
  PageRequest request;
  request.Run(std::move(work));
  // A main window that closes meanwhile takes nothing more: the work is dropped with it.
  (void)PostPageRequest(m_app, kMainThreadCallMessage, 0, std::move(request));
}
