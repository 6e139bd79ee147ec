#include "client/fileext/copy_refresh.h"

#include <mutex>

#include "client/app/atelion_app.h"
#include "client/fileext/handler_support.h"
#include "client/fileops/file_client.h"
#include "client/sysutil/system_utils.h"
#include "client/transfer/oss_file_info.h"
#include "platform/fs/file_info.h"

namespace fileext {

bool KeepsUnsyncedChanges(CAtelionApp& app, const std::string& localPath) {
  if (!FileExists(localPath))
    return false;
  const std::string key = RelativePathOf(app, localPath);
  // An edit the folder's watch did not see (it does not follow a linked folder) has moved
  // the copy from the stamp the client left it with: it is flagged now, as the watch
  // would have flagged it, and the user is reminded of it. A copy as the client left it
  // stays as it is.
  if (!IsFlaggedModified(app, key))
    app.m_DirectoryChangeHandler.OnMonitoredFileChanged(key);
  return IsFlaggedModified(app, key);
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

namespace {

// Whether the work-folder copy of a marked record is the one the download brought: a
// flagged entry's copy was gone before (CopyNeedsRefresh), so any copy there now is; an
// unflagged entry's stale copy has been replaced once it carries the server's time.
bool IsFetchedCopy(const OSSFileInfo& entry, const OSSFileInfo& record) {
  if (!FileExists(record.m_strLocalPath))
    return false;
  return entry.m_bModified != 0 || GetFileModifyTime(record.m_strLocalPath) == record.m_strEditTime;
}

}  // namespace

int DownloadMarkedCopies(CAtelionApp& app, const std::vector<OSSFileInfo>& list) {
  CFileClient client(app.m_hMainWnd);
  const int result = client.DownloadFiles(list);
  bool unflagged = false;
  bool followed = false;
  {
    CMonitoredFileService::LockedList monitored(app.m_MonitoredFiles);
    for (const OSSFileInfo& record : list) {
      if (record.m_bNeedDownload == 0)
        continue;
      OSSFileInfo* entry = monitored->Find(RelativePathOf(app, record.m_strLocalPath));
      if (entry == nullptr || !IsFetchedCopy(*entry, record))
        continue;
      // The server's copy holds no change of the user's: the entry describes it, and the
      // folder's notices of its download (its bytes, its time set) that come later find
      // the copy as the entry knows it.
      auto stamp = platform::fs::get_file_stamp(record.m_strLocalPath);
      entry->m_knownStamp.reset();
      if (stamp.ok())
        entry->m_knownStamp = stamp.value();
      unflagged = unflagged || entry->m_bModified != 0;
      entry->m_bModified = 0;
      entry->m_nFileVer = record.m_nFileVer;
      followed = true;
    }
  }
  // The list's archive and counters follow (the lock is not held across): a flag the
  // archive still held would come back at the next start, and the pending sync would
  // upload the server's own copy as a new version.
  if (followed)
    (void)app.m_MonitoredFiles.KeepMonitoredFileArchive(
        unflagged);  // false only while no archive follows
  if (unflagged)
    (void)app.m_MonitoredFiles
        .GetModifiedFileCount();  // called for its recount: the number is not needed
  return result;
}

}  // namespace fileext
