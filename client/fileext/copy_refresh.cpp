#include "client/fileext/copy_refresh.h"

#include <mutex>

#include "client/app/atelion_app.h"
#include "client/fileext/handler_support.h"
#include "client/transfer/oss_file_info.h"

namespace fileext {

bool KeepsUnsyncedChanges(CAtelionApp& app, const std::string& localPath) {
  return FileExists(localPath) && IsFlaggedModified(app, RelativePathOf(app, localPath));
}

bool CopyNeedsRefresh(CAtelionApp& app, const std::string& localPath, const std::string& serverTime,
                      const std::string& ownerUserId) {
  return !KeepsUnsyncedChanges(app, localPath) &&
         NeedsDownload(app, localPath, serverTime, ownerUserId);
}

bool CopyNeedsRefresh(CAtelionApp& app, const OSSFileInfo& record) {
  return CopyNeedsRefresh(app, record.m_strLocalPath, record.m_strEditTime,
                          record.m_strOwnerUserId);
}

void FollowFreshCopy(CAtelionApp& app, const OSSFileInfo& record) {
  if (!FileExists(record.m_strLocalPath))
    return;
  {
    std::lock_guard lock(app.m_MonitorLock);
    OSSFileInfo* entry = app.FindMonitoredRecordLocked(RelativePathOf(app, record.m_strLocalPath));
    if (entry == nullptr || entry->m_bModified == 0)
      return;
    entry->m_bModified = 0;
    entry->m_nFileVer = record.m_nFileVer;
  }
  // The counters follow the list (the lock is not held across).
  (void)app.GetModifiedFileCount();
}

}  // namespace fileext
