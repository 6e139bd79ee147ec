#include "client/app/monitor/monitored_file_service.h"

#include <algorithm>

#include "client/app/monitor/monitored_file_archive.h"
#include "platform/fs/file_info.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/folders.h"
#include "platform/fs/temp_name.h"
#include "platform/fs/whole_file.h"
#include "platform/fs/win_error.h"
#include "platform/text/case.h"
#include "platform/text/format.h"
#include "platform/ui/users/message_box.h"
#include "platform/ui/windows/window.h"
#include "platform/win/errors.h"
#include "platform/win/messages.h"

namespace {

constexpr const char* kPdfMark = ".pdf";
// The work folder has more folders than the user's inotify watches.
constexpr const char* kFolderWatchLimitFormat =
    "工作文件夹[%s]中的文件夹超出了系统可监视的数量（fs.inotify.max_user_watches = %llu），"
    "超出部分的文件夹中的修改将不会被发现。";
// The archive that keeps the flagged records for the next login could not be written.
constexpr const char* kUnsavedListFormat = "修改过的文件列表无法保存到[%s]：%s";
// The archive named copies outside the work folder: they are not taken, nor uploaded.
constexpr const char* kRefusedOutsideFormat =
    "修改过的文件列表中的以下文件不在工作文件夹[%s]中，不会上传：%s";

// The error that names the records refused for lying outside `strWorkFolder`, after the
// archive's own error when it was damaged as well.
platform::Error RefusedRecordsError(const std::string& strWorkFolder,
                                    const std::vector<std::string>& refused,
                                    const platform::Result<void>& status) {
  std::string paths;
  for (const std::string& path : refused)
    paths += "\n" + path;
  std::string message =
      platform::text::format(kRefusedOutsideFormat, strWorkFolder.c_str(), paths.c_str());
  if (!status.ok())
    return platform::Error(status.error(), status.error().message + "\n\n" + message);
  return platform::Error(platform::fs::windows_error(platform::fs::ERROR_ACCESS_DENIED),
                         std::move(message));
}

}  // namespace

void CMonitoredFileService::AddMonitoredFile(std::unique_ptr<OSSFileInfo> pRecord) {
  if (!pRecord)
    return;
  // The copy as it is now is no edit: the notices of its download (its time set, the
  // read-only attribute cleared, its name given) may still be on their way. A copy that
  // cannot be looked at is not there.
  if (!pRecord->m_knownStamp) {
    auto stamp = platform::fs::get_file_stamp(pRecord->m_strLocalPath);
    if (!stamp.ok())
      return;
    pRecord->m_knownStamp = stamp.value();
  } else if (std::error_code ignored; !std::filesystem::exists(pRecord->m_strLocalPath, ignored)) {
    return;
  }
  const bool storedChanged = pRecord->m_bModified != 0;
  {
    platform::MutexLock lock(m_MonitorLock);
    if (!m_MonitorFiles.AddUnlessKeyHeld(std::move(pRecord)))
      return;
  }
  (void)KeepMonitoredFileArchive(storedChanged);  // false only while no archive follows
}

void CMonitoredFileService::RemoveMonitoredFile(const std::string& strPath) {
  bool storedChanged = false;
  {
    platform::MutexLock lock(m_MonitorLock);
    std::unique_ptr<OSSFileInfo> removed = m_MonitorFiles.Remove(m_MonitorFiles.Find(strPath));
    if (!removed)
      return;
    storedChanged = removed->m_bModified != 0;
  }
  (void)KeepMonitoredFileArchive(storedChanged);  // false only while no archive follows
}

void CMonitoredFileService::DropUnmodifiedMonitoredFile(const std::string& strPath) {
  {
    platform::MutexLock lock(m_MonitorLock);
    OSSFileInfo* found = m_MonitorFiles.Find(strPath);
    if (found == nullptr || found->m_bModified || strPath.find(kPdfMark) != std::string::npos)
      return;
    m_MonitorFiles.Remove(found);
  }
  // An unmodified record is not in the archive.
  (void)KeepMonitoredFileArchive(/*storedChanged=*/false);  // false only while no archive follows
}

int CMonitoredFileService::GetMonitoredFileSpecialty(const std::string& strPath,
                                                     std::string& strSpecialtyName) {
  platform::MutexLock lock(m_MonitorLock);
  const OSSFileInfo* found = m_MonitorFiles.Find(strPath);
  if (found == nullptr) {
    strSpecialtyName.clear();
    return -1;
  }
  strSpecialtyName = found->m_strSpecialtyName;
  return found->m_nSpecialtyId;
}

int CMonitoredFileService::IsFileQueued(const std::string& strPath, std::string& strXrefInfo) {
  strXrefInfo.clear();
  platform::MutexLock lock(m_MonitorLock);
  OSSFileInfo* record = m_MonitorFiles.FindKeyBeginning(strPath);
  if (record == nullptr)
    return 0;
  if (record->m_bModified)
    strXrefInfo = record->m_strXrefInfo;
  return 1;
}

void CMonitoredFileService::FindMonitoredFile(const std::string& strPath,
                                              const std::string& strXrefInfo) {
  bool storedChanged = false;
  {
    platform::MutexLock lock(m_MonitorLock);
    OSSFileInfo* record = m_MonitorFiles.FindKeyBeginning(strPath);
    if (record == nullptr)
      return;
    record->m_strXrefInfo = strXrefInfo;
    storedChanged = record->m_bModified != 0;
  }
  (void)KeepMonitoredFileArchive(storedChanged);  // false only while no archive follows
}

OSSFileInfo* CMonitoredFileService::FindMonitoredRecordLocked(const std::string& strKey) {
  return m_MonitorFiles.Find(strKey);
}

bool CMonitoredFileService::GetModifiedFileCount() {
  platform::MutexLock lock(m_MonitorLock);
  int count =
      static_cast<int>(std::count_if(m_MonitorFiles.begin(), m_MonitorFiles.end(),
                                     [](const auto& record) { return record->m_bModified; }));
  m_nModifiedFileCount = count;
  m_bChangeReported = count > 0 ? 1 : 0;
  return count > 0;
}

std::optional<std::filesystem::path> CMonitoredFileService::MonitoredFilesArchivePath() const {
  return MonitoredFileArchivePath(m_client.AppDataFolder(), m_client.LoginName());
}

std::vector<OSSFileInfo> CMonitoredFileService::CollectModifiedMonitoredFiles() const {
  platform::MutexLock lock(m_MonitorLock);
  std::vector<OSSFileInfo> modified;
  // OSSFileInfo copies and never moves: grown by halves it would copy each record again.
  modified.reserve(static_cast<size_t>(
      std::count_if(m_MonitorFiles.begin(), m_MonitorFiles.end(),
                    [](const auto& record) { return record->m_bModified != 0; })));
  for (const auto& record : m_MonitorFiles) {
    if (record->m_bModified)
      modified.push_back(*record);
  }
  return modified;
}

bool CMonitoredFileService::KeepMonitoredFileArchive(bool storedChanged) {
  const bool following = m_MonitorKeeper.Keep(
      [this](const std::function<void(const OSSFileInfo&)>& visit) {
        platform::MutexLock lock(m_MonitorLock);
        for (const auto& record : m_MonitorFiles) {
          if (record->m_bModified)
            visit(*record);
        }
      },
      storedChanged);
  if (!following)
    return false;
  // Told when it happens, not only at the close: a crash before the close would lose the
  // edits' flags, and the next login would download newer versions over the edits.
  if (m_MonitorKeeper.LastWrite().ok())
    m_bMonitorArchiveBehindTold = false;
  else if (m_client.MainWindow() != platform::win::kNoWindow &&
           !m_bMonitorArchiveBehindTold.exchange(true))
    // A main window that is gone meanwhile hears nothing; the close tells it then.
    (void)platform::win::post_message(m_client.MainWindow(), kMonitorArchiveBehindMessage, 0, 0);
  return true;
}

platform::Error CMonitoredFileService::UnsavedMonitoredFilesError(
    const platform::Error& failed) const {
  std::optional<std::filesystem::path> path = MonitoredFilesArchivePath();
  return platform::Error(failed,
                         platform::text::format(kUnsavedListFormat, path ? path->c_str() : "",
                                                failed.message.c_str()));
}

platform::Result<void> CMonitoredFileService::MonitoredFileArchiveState() const {
  platform::Result<void> kept = m_MonitorKeeper.LastWrite();
  if (!kept.ok())
    return UnsavedMonitoredFilesError(kept.error());
  return platform::Success{};
}

bool CMonitoredFileService::RetryMonitoredFileArchive() {
  if (!KeepMonitoredFileArchive(/*storedChanged=*/false)) {
    m_bMonitorArchiveBehindTold = false;
    return true;
  }
  return m_MonitorKeeper.LastWrite().ok();
}

platform::Result<void> CMonitoredFileService::SaveMonitoredFiles() {
  if (KeepMonitoredFileArchive())
    return MonitoredFileArchiveState();
  // A list that follows no archive (no login loaded one) is saved on request only, and
  // an empty one leaves an older archive as it is.
  std::optional<std::filesystem::path> path = MonitoredFilesArchivePath();
  if (!path)
    return platform::Success{};
  {
    platform::MutexLock lock(m_MonitorLock);
    if (m_MonitorFiles.empty())
      return platform::Success{};
  }
  platform::Result<void> written =
      CMonitoredFileKeeper::WriteTo(*path, CollectModifiedMonitoredFiles());
  if (!written.ok())
    return UnsavedMonitoredFilesError(written.error());
  return platform::Success{};
}

void CMonitoredFileService::SaveMonitoredFilesOrTell(platform::win::Hwnd owner) {
  // This box says it: the main window is not told a second time.
  const bool told = m_bMonitorArchiveBehindTold.exchange(true);
  platform::Result<void> saved = SaveMonitoredFiles();
  if (!saved.ok())
    platform::ui::app_message_box(saved.error().message,
                                  platform::ui::MB_OK | platform::ui::MB_ICONWARNING, owner);
  m_bMonitorArchiveBehindTold = told && !saved.ok();
}

platform::Result<void> CMonitoredFileService::LoadMonitoredFiles() {
  // The list of the session before stays in its own archive.
  ReleaseMonitoredFileArchive();
  ClearMonitoredFiles();
  std::optional<std::filesystem::path> path = MonitoredFilesArchivePath();
  if (!path)
    return platform::Success{};
  MonitoredFileArchiveRead read;
  if (auto bytes = platform::fs::read_whole_file(*path); bytes.ok())
    read = ReadMonitoredFileArchive(bytes.value());  // no file is no failure
  // What the file holds: the records refused below are gone from it at the next write.
  CMonitoredFileKeeper::Held held(read.records);
  const std::string workFolder = m_client.WorkFolder();
  const std::vector<std::string> refused = RefuseRecordsOutsideWorkFolder(read.records, workFolder);
  {
    platform::MutexLock lock(m_MonitorLock);
    m_MonitorFiles.reserve(m_MonitorFiles.size() + read.records.size());
  }
  for (std::unique_ptr<OSSFileInfo>& record : read.records)
    AddMonitoredFile(std::move(record));
  // The file is never deleted: the list follows it from now on, and it is rewritten once
  // it differs (at once when records whose copies are gone were dropped). A damaged one
  // stays for a look until the list changes.
  m_MonitorKeeper.Follow(*path, std::move(held));
  if (!read.status.ok())
    return refused.empty() ? read.status : RefusedRecordsError(workFolder, refused, read.status);
  (void)KeepMonitoredFileArchive();  // false only while no archive follows
  if (!refused.empty())
    return RefusedRecordsError(workFolder, refused, read.status);
  return platform::Success{};
}

void CMonitoredFileService::PreloadMonitoredFiles() {
  platform::Result<void> loaded = LoadMonitoredFiles();
  platform::MutexLock lock(m_MonitorLock);
  m_preloadedMonitorFiles = std::move(loaded);
}

platform::Result<void> CMonitoredFileService::LoadMonitoredFilesForLogin() {
  {
    platform::MutexLock lock(m_MonitorLock);
    if (m_preloadedMonitorFiles) {
      platform::Result<void> loaded = std::move(*m_preloadedMonitorFiles);
      m_preloadedMonitorFiles.reset();
      return loaded;
    }
  }
  return LoadMonitoredFiles();
}

void CMonitoredFileService::ReleaseMonitoredFileArchive() {
  m_MonitorKeeper.Release();
  m_bMonitorArchiveBehindTold = false;
}

void CMonitoredFileService::ClearMonitoredFiles() {
  {
    platform::MutexLock lock(m_MonitorLock);
    m_MonitorFiles.clear();
    m_nModifiedFileCount = 0;
  }
  (void)KeepMonitoredFileArchive();  // false only while no archive follows
}

void CMonitoredFileService::StartFolderWatch() {
  const std::string workFolder = m_client.WorkFolder();
  if (m_bWatchingWorkFolder || workFolder.empty())
    return;
  {
    platform::MutexLock lock(m_MonitorLock);
    m_strWatchedFolder = workFolder;
  }
  // A user's first login finds no folder of theirs yet: it is made, so that the copies
  // downloaded into it later are watched too (a missing folder cannot be watched).
  (void)platform::fs::ensure_folder(workFolder);  // the downloads into it tell its failure
  const platform::win::Uint result =
      m_DirectoryWatcher.watch_folder(workFolder, m_DirectoryChangeHandler);
  if (result == 0)
    m_bWatchingWorkFolder = 1;
  else if (result == platform::win::kErrorNotEnoughQuota)
    TellFolderWatchLimit(workFolder);
}

void CMonitoredFileService::TellFolderWatchLimit(const std::string& strFolder) {
  if (m_bFolderWatchLimitTold.exchange(true))
    return;
  const std::string text =
      platform::text::format(kFolderWatchLimitFormat, strFolder.c_str(),
                             static_cast<unsigned long long>(platform::win::folder_watch_limit()));
  platform::ui::app_message_box(text, platform::ui::MB_OK | platform::ui::MB_ICONWARNING,
                                m_client.MainWindow());
}

void CMonitoredFileService::StopFolderWatch() {
  if (!m_bWatchingWorkFolder)
    return;
  m_bWatchingWorkFolder = 0;
  const std::string workFolder = m_client.WorkFolder();
  if (workFolder.empty())
    return;
  if (m_DirectoryWatcher.is_watched(workFolder))
    // A folder that went away meanwhile stopped by itself.
    (void)m_DirectoryWatcher.unwatch_folder(workFolder);
}

std::string CMonitoredFileService::MonitorKeyOf(const std::string& strFullPath) const {
  platform::MutexLock lock(m_MonitorLock);
  std::string folder = m_strWatchedFolder;
  if (!folder.empty() && folder.back() != '/')
    folder.push_back('/');
  if (!folder.empty() && strFullPath.compare(0, folder.size(), folder) == 0)
    return strFullPath.substr(folder.size());
  return strFullPath;
}

void CMonitoredFileService::SetSyncDialog(platform::win::Hwnd hDialog) {
  platform::MutexLock lock(m_SyncDialogLock);
  m_hDlgSync = hDialog;
}

void CMonitoredFileService::EndSyncDialog(platform::win::Hwnd hDialog) {
  platform::MutexLock lock(m_SyncDialogLock);
  if (m_hDlgSync == hDialog)
    m_hDlgSync = platform::win::kNoWindow;
}

void CMonitoredFileService::NotifySyncDialogFileChanged(const std::string& strLocalPath) {
  platform::MutexLock lock(m_SyncDialogLock);
  if (m_hDlgSync == platform::win::kNoWindow)
    return;
  m_strChangedFile = strLocalPath;
  // Only a post crosses, never a call into the dialog: a dialog that has just closed
  // refuses it.
  (void)platform::win::post_message(m_hDlgSync, kSyncFileChangedMessage, 0, 0);
}

std::string CMonitoredFileService::GetChangedFile() const {
  platform::MutexLock lock(m_SyncDialogLock);
  return m_strChangedFile;
}
