#include "client/app/monitor/directory_change_handler_monitor.h"

#include <vector>

#include "client/app/monitor/monitored_file_service.h"
#include "platform/fs/file_info.h"
#include "platform/text/case.h"
#include "platform/win/errors.h"
#include "platform/win/messages.h"

namespace {

// AutoCAD's temporary, backup and lock files.
bool IsScratchExtension(const std::string& strExtension) {
  return strExtension == "tmp" || strExtension == "bak" || strExtension == "dwl" ||
         strExtension == "dwl2";
}

}  // namespace

void CDirectoryChangeHandlerMonitor::on_file_added(const std::string& path) {
  // A copy moved in under a listed name, or a save whose rename the kit read in two halves.
  OnMonitoredFileChanged(m_files.MonitorKeyOf(path));
}

void CDirectoryChangeHandlerMonitor::on_file_removed(const std::string& path) {
  m_files.DropUnmodifiedMonitoredFile(m_files.MonitorKeyOf(path));
}

void CDirectoryChangeHandlerMonitor::on_file_name_changed(const std::string& /*old_path*/,
                                                          const std::string& new_path) {
  // Looked for in the key, so that a ".dwg" in the work folder's own path counts for none.
  std::string strKey = m_files.MonitorKeyOf(new_path);
  if (strKey.find(".dwg") != std::string::npos)
    OnMonitoredFileChanged(strKey);
}

void CDirectoryChangeHandlerMonitor::on_file_modified(const std::string& path) {
  OnMonitoredFileChanged(m_files.MonitorKeyOf(path));
}

void CDirectoryChangeHandlerMonitor::on_read_error(const std::string& folder,
                                                   platform::win::Uint error) {
  if (error == platform::win::kErrorNotEnoughQuota) {
    m_files.TellFolderWatchLimit(folder);
    return;
  }
  if (error != platform::win::kErrorNotifyEnumDir)
    return;
  // Changes were lost: every listed copy is looked at, and those that changed count.
  std::vector<std::string> keys;
  {
    CMonitoredFileService::LockedList monitored(m_files);
    for (const auto& record : *monitored)
      keys.push_back(record->m_strWatchPath);
  }
  for (const std::string& key : keys)
    OnMonitoredFileChanged(key);
}

void CDirectoryChangeHandlerMonitor::OnMonitoredFileChanged(const std::string& strKey) {
  size_t dot = strKey.rfind('.');
  if (strKey.empty() || dot == std::string::npos)
    return;
  if (IsScratchExtension(platform::text::to_lower(strKey.substr(dot + 1))))
    return;
  std::string strLocalPath;
  bool bTellMainFrame = false;
  bool bFlagged = false;
  {
    CMonitoredFileService::LockedList monitored(m_files);
    OSSFileInfo* record = monitored->Find(strKey);
    if (record == nullptr)
      return;
    // A copy whose bytes are as the list knows them did not change: an attribute or a
    // time set by its download, or a change seen already.
    auto stamp = platform::fs::get_file_stamp(record->m_strLocalPath);
    if (stamp.ok() && record->m_knownStamp == stamp.value())
      return;
    record->m_knownStamp.reset();
    if (stamp.ok())
      record->m_knownStamp = stamp.value();
    if (!m_files.m_bChangeReported || !record->m_bModified) {
      bFlagged = !record->m_bModified;
      record->m_bModified = 1;
      m_files.m_bChangeReported = 1;
      bTellMainFrame = true;
    }
    strLocalPath = record->m_strLocalPath;
  }
  if (bFlagged)
    (void)m_files.KeepMonitoredFileArchive();  // false only while no archive follows
  // Sent, not posted: the main frame's reminder runs before the filter returns. The lock
  // is not held, since the frame counts the list.
  if (bTellMainFrame && m_files.MainWindow() != platform::win::kNoWindow)
    platform::win::send_message(m_files.MainWindow(), kMonitorFileChangedMessage, 0, 0);
  m_files.NotifySyncDialogFileChanged(strLocalPath);
}
