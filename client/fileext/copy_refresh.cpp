#include "client/fileext/copy_refresh.h"

#include <mutex>

#include "client/app/atelion_app.h"
#include "client/fileext/handler_support.h"
#include "client/fileops/file_client.h"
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

int DownloadMarkedCopies(CAtelionApp& app, const std::vector<OSSFileInfo>& list) {
  CFileClient client(app.m_hMainWnd);
  const int result = client.DownloadFiles(list);
  bool followed = false;
  {
    platform::MutexLock lock(app.m_MonitorLock);
    for (const OSSFileInfo& record : list) {
      // Only a copy that was gone can have a flagged entry here (CopyNeedsRefresh).
      if (record.m_bNeedDownload == 0 || !FileExists(record.m_strLocalPath))
        continue;
      OSSFileInfo* entry =
          app.FindMonitoredRecordLocked(RelativePathOf(app, record.m_strLocalPath));
      if (entry == nullptr || entry->m_bModified == 0)
        continue;
      entry->m_bModified = 0;
      entry->m_nFileVer = record.m_nFileVer;
      followed = true;
    }
  }
  // The counters follow the list (the lock is not held across).
  if (followed)
    (void)app.GetModifiedFileCount();  // called for its recount: the number is not needed
  return result;
}

}  // namespace fileext
