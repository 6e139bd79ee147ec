#include "client/app/directory_change_handler_monitor.h"

#include "client/app/atelion_app.h"
#include "platform/text/case.h"
#include "platform/win/messages.h"

namespace {

// AutoCAD's temporary, backup and lock files.
bool IsScratchExtension(const std::string& strExtension) {
  return strExtension == "tmp" || strExtension == "bak" || strExtension == "dwl" ||
         strExtension == "dwl2";
}

}  // namespace

void CDirectoryChangeHandlerMonitor::on_file_removed(const std::string& path) {
  m_app.DropUnmodifiedMonitoredFile(m_app.MonitorKeyOf(path));
}

void CDirectoryChangeHandlerMonitor::on_file_name_changed(const std::string& /*old_path*/,
                                                          const std::string& new_path) {
  // Looked for in the key, so that a ".dwg" in the work folder's own path counts for none.
  std::string strKey = m_app.MonitorKeyOf(new_path);
  if (strKey.find(".dwg") != std::string::npos)
    OnMonitoredFileChanged(strKey);
}

void CDirectoryChangeHandlerMonitor::on_file_modified(const std::string& path) {
  OnMonitoredFileChanged(m_app.MonitorKeyOf(path));
}

void CDirectoryChangeHandlerMonitor::OnMonitoredFileChanged(const std::string& strKey) {
  size_t dot = strKey.rfind('.');
  if (strKey.empty() || dot == std::string::npos)
    return;
  if (IsScratchExtension(platform::text::to_lower(strKey.substr(dot + 1))))
    return;
  std::string strLocalPath;
  bool bTellMainFrame = false;
  {
    std::lock_guard lock(m_app.m_MonitorLock);
    OSSFileInfo* record = m_app.FindMonitoredRecordLocked(strKey);
    if (record == nullptr)
      return;
    if (!m_app.m_bChangeReported || !record->m_bModified) {
      record->m_bModified = 1;
      m_app.m_bChangeReported = 1;
      bTellMainFrame = true;
    }
    strLocalPath = record->m_strLocalPath;
  }
  // Sent, not posted: the main frame's reminder runs before the filter returns. The lock
  // is not held, since the frame counts the list.
  if (bTellMainFrame && m_app.m_hMainWnd != platform::win::kNoWindow)
    platform::win::send_message(m_app.m_hMainWnd, kMonitorFileChangedMessage, 0, 0);
  m_app.NotifySyncDialogFileChanged(strLocalPath);
}
