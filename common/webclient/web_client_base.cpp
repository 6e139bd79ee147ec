/*
 * Follows each browser from creation to close in one list under m_mutex, which the query methods
 * read from other threads. on_after_created adds a browser, do_close raises the closing flag while
 * the last one is still listed, and on_before_close removes it and wakes WaitUntilAllClosed once
 * the list is empty. The menu and dialog handlers use none of this state.
 */
#include "common/webclient/web_client_base.h"

#include <algorithm>

#include "platform/ui/users/message_box.h"
#include "platform/ui/windows/window_icons.h"

namespace ui = platform::ui;
namespace web = platform::web;

CWebClientBase::Browser* CWebClientBase::GetBrowser() const {
  platform::MutexLock lock(m_mutex);
  return m_mainBrowser;
}

int CWebClientBase::BrowserCount() const {
  platform::MutexLock lock(m_mutex);
  return static_cast<int>(m_browsers.size());
}

bool CWebClientBase::WaitUntilAllClosed(std::chrono::milliseconds timeout) {
  // Fixed once, so a wake-up that finds browsers left does not extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  platform::MutexLock lock(m_mutex);
  while (!m_browsers.empty()) {
    // The mutex is given up while waiting, or on_before_close could not empty the list. After a
    // timeout the list is looked at again, as the last browser may have closed just then.
    if (!lock.wait_until(m_allClosed, deadline))
      return m_browsers.empty();
  }
  return true;
}

bool CWebClientBase::IsClosing() const {
  platform::MutexLock lock(m_mutex);
  return m_bClosing;
}

// -- life span ---------------------------------------------------------------------------

void CWebClientBase::on_after_created(Browser& browser) {
  // Done before locking, since m_mutex does not guard the icon.
  if (!m_browserIcon.empty())
    ui::set_class_icon_of(browser.window(), m_browserIcon);
  platform::MutexLock lock(m_mutex);
  m_browsers.push_back(&browser);
  if (!m_mainBrowser)
    m_mainBrowser = &browser;
}

bool CWebClientBase::do_close(Browser&) {
  platform::MutexLock lock(m_mutex);
  // The closing browser is still listed here: with two open, closing one finds size 2 and leaves
  // the flag down.
  if (m_browsers.size() == 1)
    m_bClosing = true;
  return false;
}

void CWebClientBase::on_before_close(Browser& browser) {
  platform::MutexLock lock(m_mutex);
  m_browsers.erase(std::remove(m_browsers.begin(), m_browsers.end(), &browser), m_browsers.end());
  if (m_browsers.empty())
    m_allClosed.notify_all();
}

// -- context menu ------------------------------------------------------------------------

void BuildChineseContextMenu(int nTypeFlags, web::MenuModel& model) {
  // Rebuilding comes before relabelling, because clear() would drop labels set earlier. Flags of
  // both groups run both steps.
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

void CWebClientBase::on_before_context_menu(Browser&, const FrameInfo&,
                                            const web::ContextMenuParams& params,
                                            web::MenuModel& model) {
  BuildChineseContextMenu(params.type_flags, model);
}

// -- JavaScript dialogs ------------------------------------------------------------------

bool CWebClientBase::on_js_dialog(Browser& browser, const std::string&, web::JsDialogType type,
                                  const std::string& message, const std::string&,
                                  web::JsDialogCallback callback, bool* suppress_message) {
  switch (type) {
    case web::JsDialogType::kAlert:
      // The user has read the text once this returns, so the engine's own dialog is suppressed and
      // the callback stays unused.
      ui::message_box(browser.window(), message, kAlertCaption, ui::MB_OK);
      *suppress_message = true;
      return false;
    case web::JsDialogType::kConfirm: {
      int answer = ui::message_box(browser.window(), message, kConfirmCaption,
                                   ui::MB_OKCANCEL | ui::MB_ICONQUESTION);
      // Whatever is not OK, such as Cancel, reaches the page as false.
      callback.continue_dialog(answer == ui::IDOK, "");
      return true;
    }
    default:
      return false;
  }
}
