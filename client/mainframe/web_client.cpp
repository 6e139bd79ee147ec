#include "client/mainframe/web_client.h"

#include <algorithm>
#include <filesystem>

#include "client/app/atelion_app.h"
#include "client/files/document_opening.h"
#include "client/mainframe/popup_policy.h"
#include "platform/fs/folders.h"
#include "platform/shell/shell.h"
#include "platform/ui/users/message_box.h"

namespace ui = platform::ui;
namespace web = platform::web;

CWebClient::CWebClient(CAtelionApp& app) : m_app(app) {}

CWebClient::Browser* CWebClient::GetBrowser() const {
  std::lock_guard lock(m_mutex);
  return m_mainBrowser;
}

int CWebClient::BrowserCount() const {
  std::lock_guard lock(m_mutex);
  return static_cast<int>(m_browsers.size());
}

bool CWebClient::WaitUntilAllClosed(std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_mutex);
  return m_allClosed.wait_for(lock, timeout, [this] { return m_browsers.empty(); });
}

bool CWebClient::IsClosing() const {
  std::lock_guard lock(m_mutex);
  return m_bClosing;
}

// -- life span ---------------------------------------------------------------------------

bool CWebClient::on_before_popup(Browser&, const FrameInfo& frame,
                                 const web::PopupRequest& request) {
  // A file the platform's page hands out: downloaded and opened, never a window. A
  // foreign page gets nothing downloaded in the client's name.
  if (request.target_url.find(kFilePopupMark) != std::string::npos) {
    if (IsPlatformTarget(ServerKeyOf(m_app.m_strHomeUrl), frame.url))
      (void)DownloadAndOpenUrl(request.target_url);
    return true;
  }
  switch (DecidePopup(m_app.m_strHomeUrl, request.target_url)) {
    case PopupAction::kOpenInClient:
      return false;
    case PopupAction::kOpenWithShell:
      // The address goes on as the page wrote it: letter case matters in paths and
      // queries.
      // The shell itself tells the user when nothing can open it.
      (void)platform::shell::shell_execute(
          {"open", request.target_url, "", "", platform::shell::kShowNormal});
      return true;
    case PopupAction::kDrop:
      return true;
  }
  return true;
}

void CWebClient::on_after_created(Browser& browser) {
  std::lock_guard lock(m_mutex);
  m_browsers.push_back(&browser);
  if (!m_mainBrowser)
    m_mainBrowser = &browser;
}

bool CWebClient::do_close(Browser&) {
  std::lock_guard lock(m_mutex);
  if (m_browsers.size() == 1)
    m_bClosing = true;
  return false;
}

void CWebClient::on_before_close(Browser& browser) {
  std::lock_guard lock(m_mutex);
  m_browsers.erase(std::remove(m_browsers.begin(), m_browsers.end(), &browser), m_browsers.end());
  if (m_browsers.empty())
    m_allClosed.notify_all();
}

// -- load --------------------------------------------------------------------------------

void CWebClient::on_load_error(Browser& browser, const FrameInfo& frame, int error_code,
                               const std::string& error_text, const std::string& failed_url) {
  if (error_code == kLoadErrorAborted)
    return;
  browser.load_string(BuildLoadErrorPage(failed_url, error_text, error_code), failed_url, frame.id);
}

// -- context menu ------------------------------------------------------------------------

void BuildChineseContextMenu(int nTypeFlags, web::MenuModel& model) {
  if (nTypeFlags & (web::kContextMenuPage | web::kContextMenuFrame)) {
    model.clear();
    model.add_item(web::kMenuIdBack, "后退");
    model.add_item(web::kMenuIdForward, "前进");
    model.add_item(web::kMenuIdReloadNoCache, "刷新");
    model.add_item(web::kMenuIdCopy, "复制");
    model.add_item(web::kMenuIdPaste, "粘贴");
    model.add_separator();
    model.add_item(web::kMenuIdStopLoad, "停止");
  }
  if (nTypeFlags & web::kContextMenuEditable) {
    model.set_label(web::kMenuIdUndo, "撤销");
    model.set_label(web::kMenuIdRedo, "重做");
    model.set_label(web::kMenuIdCut, "剪切");
    model.set_label(web::kMenuIdCopy, "复制");
    model.set_label(web::kMenuIdPaste, "粘贴");
    model.set_label(web::kMenuIdDelete, "删除");
    model.set_label(web::kMenuIdSelectAll, "全选");
  }
}

void CWebClient::on_before_context_menu(Browser&, const FrameInfo&,
                                        const web::ContextMenuParams& params,
                                        web::MenuModel& model) {
  BuildChineseContextMenu(params.type_flags, model);
}

// -- downloads ---------------------------------------------------------------------------

std::string DownloadTargetPath(const std::string& strWorkFolder, const std::string& strSuggested) {
  std::filesystem::path folder = strWorkFolder;
  if (strWorkFolder.empty()) {
    folder = platform::fs::temp_folder() / "Atelion";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
  }
  return (folder / strSuggested).string();
}

void CWebClient::on_before_download(Browser&, const web::DownloadItem& item,
                                    std::string* target_path, bool* show_dialog) {
  *target_path = DownloadTargetPath(m_app.m_strWorkFolder, item.suggested_name);
  *show_dialog = true;
}

void CWebClient::on_download_updated(Browser& browser, const web::DownloadItem& item, bool*) {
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
  // The shell itself tells the user when nothing can open it.
  (void)platform::shell::shell_execute(
      {"open", item.full_path, "", "", platform::shell::kShowNormal});
}

// -- JavaScript dialogs ------------------------------------------------------------------

bool CWebClient::on_js_dialog(Browser& browser, const std::string&, web::JsDialogType type,
                              const std::string& message, const std::string&,
                              web::JsDialogCallback callback, bool* suppress_message) {
  switch (type) {
    case web::JsDialogType::kAlert:
      ui::message_box(browser.window(), message, kAlertCaption, ui::MB_OK);
      *suppress_message = true;
      return false;
    case web::JsDialogType::kConfirm: {
      int answer = ui::message_box(browser.window(), message, kConfirmCaption,
                                   ui::MB_OKCANCEL | ui::MB_ICONQUESTION);
      callback.continue_dialog(answer == ui::IDOK, "");
      return true;
    }
    default:
      return false;
  }
}
