// CMainFrame: the documents' WM_CLIENT_COMMAND codes, the plug-in's notices and the
// pending-sync command.
#include "client/exchange/document_opening.h"
#include "client/exchange/drawing_exchange.h"
#include "client/exchange/plugin_notices.h"
#include "client/mainframe/main_frame.h"
#include "client/mainframe/resources/mainframe_ids.h"

namespace win = platform::win;
using namespace mainframe;

bool CMainFrame::RunDocumentCommand(win::WParam code, win::LResult& answer) {
  if (RunDocumentRequest(static_cast<int>(code), &answer))
    return true;
  answer = 0;
  if (code != CLCMD_FTP_DOWNLOAD)
    return false;
  // The mark-up viewer opens after the download whatever its result, as code 911 does;
  // only a frame that closes (and stopped the download) opens no window any more.
  (void)FtpDownloadFile();
  return m_bClosing || RunFrameCommand(CLCMD_MARK_DWG_VIEWER);
}

bool CMainFrame::RunPluginNotice(win::WParam code, win::LResult& result) {
  result = 0;
  switch (code) {
    case PLUGIN_NOTIFY_CHECK_DONE:
      if (OnPluginCheckDone() != 0)
        RunPageCallback(kImportFileCallback);
      return true;
    case PLUGIN_NOTIFY_XREF_SAVED:
      (void)OnPluginXrefSaved();  // always 1
      return true;
    case PLUGIN_NOTIFY_DWG_CLOSED:
      OnPluginDwgClosed();
      return true;
    case PLUGIN_NOTIFY_GET_SPECIALTY:
      result = OnPluginGetSpecialty();
      return true;
    default:
      return false;
  }
}

void CMainFrame::OnSyncPending() {
  if (m_bSyncRunning)
    return;
  m_bSyncRunning = true;
  if (RunPendingSync()) {
    if (has_status_bar())
      status_bar().stop_animation(kPaneSync);
    m_app.m_MonitoredFiles.m_bChangeReported = 0;
    RunPageCallback(kImportFileCallback);
    // A copy saved while the run uploaded others (or itself) keeps its flag: the reminder
    // comes again.
    if (m_app.m_MonitoredFiles.GetModifiedFileCount())
      (void)OnMonitorFileChanged();  // a message's answer, always 0
  }
  m_bSyncRunning = false;
}
