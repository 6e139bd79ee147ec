/*
 * Keeps the window title and settles whether the main window may close, working on the
 * application's list of monitored files.
 */
#include "client/mainframe/atelion_doc.h"

#include "client/app/atelion_app.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "platform/ui/users/message_box.h"
#include "platform/win/messages.h"

namespace ui = platform::ui;
namespace win = platform::win;

CAtelionDoc::CAtelionDoc(CAtelionApp& app) : m_app(app) {}

bool CAtelionDoc::OnNewDocument() {
  SetTitle(m_app.m_strAppTitle);
  return true;
}

void CAtelionDoc::SetTitle(const std::string& strTitle) {
  m_strTitle = strTitle;
  // The hook may be unset, as when a title is given before the frame sets it.
  if (m_onTitleChange)
    m_onTitleChange();
}

bool CAtelionDoc::CanCloseFrame(win::Hwnd hFrame, bool bAsk) {
  // Both conditions count: changed files that were not reported yet let the close go on without a
  // question.
  if (m_app.m_MonitoredFiles.m_nModifiedFileCount > 0 && m_app.m_MonitoredFiles.m_bChangeReported) {
    // The session's end keeps the changed files for the next login without a question.
    int answer = bAsk ? ui::app_message_box(mainframe::kCloseWithChangesText,
                                            ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION, hFrame)
                      : ui::IDNO;
    if (answer == ui::IDYES) {
      win::send_message(m_app.m_hMainWnd, win::WM_COMMAND, mainframe::ID_SYNC_PENDING, 0);
      return false;
    }
    // Cancel ends here, as does any answer other than No.
    if (answer != ui::IDNO)
      return false;
    // Saving comes before ClearMonitoredFiles, which empties the list being saved.
    m_app.m_MonitoredFiles.SaveMonitoredFilesOrTell(hFrame);
  }
  // The user's archive keeps the flagged records for the next login.
  m_app.m_MonitoredFiles.ReleaseMonitoredFileArchive();
  m_app.m_MonitoredFiles.ClearMonitoredFiles();
  m_app.m_MonitoredFiles.StopFolderWatch();
  return true;
}
