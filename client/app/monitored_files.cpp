// CAtelionApp: the monitored-file list with its archive, the work-folder watch and the
// drawing compare's temporary paths.
#include <algorithm>

#include "client/app/atelion_app.h"
#include "client/app/monitored_file_archive.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/folders.h"
#include "platform/fs/temp_name.h"
#include "platform/fs/whole_file.h"
#include "platform/text/case.h"
#include "platform/ui/windows/window.h"
#include "platform/win/messages.h"

namespace {

constexpr const char* kDiffTempFolder = "Atelion";
constexpr const char* kDiffTempPrefix = "DIFF";  // the system keeps its first three letters
constexpr const char* kPdfMark = ".pdf";

using Records = std::vector<std::unique_ptr<OSSFileInfo>>;

// Gives the first match in list order. AddMonitoredFile compares keys exactly, so two keys that
// differ only in case can both be listed, and the earlier one is found. The caller holds
// m_MonitorLock.
Records::iterator FindByKey(Records& records, const std::string& strPath) {
  return std::find_if(records.begin(), records.end(), [&](const auto& record) {
    return platform::text::equals_ignore_case(record->m_strWatchPath, strPath);
  });
}

// The first record whose key, lower-cased, begins the lower-cased path.
OSSFileInfo* FindByKeyPrefix(Records& records, const std::string& strPath) {
  const std::string path = platform::text::to_lower(strPath);
  for (auto& record : records) {
    const std::string key = platform::text::to_lower(record->m_strWatchPath);
    // compare clips the count to the path's length, so a path shorter than the key does not match.
    // The key "a/b.dwg" takes 7 characters and matches "A/B.dwg.bak" as well as "A/B.dwg".
    if (path.compare(0, key.size(), key) == 0)
      return record.get();
  }
  return nullptr;
}

}  // namespace

// Takes ownership in every case: a null record, one whose local file does not exist, or one whose
// exact key is already listed is dropped silently, and the listed record stays as it was. The disk
// is asked before the lock is taken, so other threads do not wait for it.
void CAtelionApp::AddMonitoredFile(std::unique_ptr<OSSFileInfo> pRecord) {
  std::error_code ignored;
  if (!pRecord || !std::filesystem::exists(pRecord->m_strLocalPath, ignored))
    return;
  std::lock_guard lock(m_MonitorLock);
  for (const auto& record : m_MonitorFiles) {
    if (record->m_strWatchPath == pRecord->m_strWatchPath)
      return;
  }
  m_MonitorFiles.push_back(std::move(pRecord));
}

void CAtelionApp::RemoveMonitoredFile(const std::string& strPath) {
  std::lock_guard lock(m_MonitorLock);
  auto found = FindByKey(m_MonitorFiles, strPath);
  if (found != m_MonitorFiles.end())
    m_MonitorFiles.erase(found);
}

// Records with unsaved work stay, and so do those whose path contains the PDF mark.
void CAtelionApp::DropUnmodifiedMonitoredFile(const std::string& strPath) {
  std::lock_guard lock(m_MonitorLock);
  auto found = FindByKey(m_MonitorFiles, strPath);
  if (found == m_MonitorFiles.end() || (*found)->m_bModified ||
      strPath.find(kPdfMark) != std::string::npos)
    return;
  m_MonitorFiles.erase(found);
}

int CAtelionApp::GetMonitoredFileSpecialty(const std::string& strPath,
                                           std::string& strSpecialtyName) {
  std::lock_guard lock(m_MonitorLock);
  auto found = FindByKey(m_MonitorFiles, strPath);
  if (found == m_MonitorFiles.end()) {
    // Cleared so that the caller's earlier text cannot pass for an answer; -1 stands for no
    // record.
    strSpecialtyName.clear();
    return -1;
  }
  strSpecialtyName = (*found)->m_strSpecialtyName;
  return (*found)->m_nSpecialtyId;
}

// Answers 1 when a record's key begins the path, else 0. The xref text is handed out for a
// modified record only, so 1 with an empty text can simply mean an unmodified file.
int CAtelionApp::IsFileQueued(const std::string& strPath, std::string& strXrefInfo) {
  strXrefInfo.clear();
  std::lock_guard lock(m_MonitorLock);
  OSSFileInfo* record = FindByKeyPrefix(m_MonitorFiles, strPath);
  if (record == nullptr)
    return 0;
  if (record->m_bModified)
    strXrefInfo = record->m_strXrefInfo;
  return 1;
}

// Stores the xref text in the record whose key begins the path; without such a record nothing
// happens.
void CAtelionApp::FindMonitoredFile(const std::string& strPath, const std::string& strXrefInfo) {
  std::lock_guard lock(m_MonitorLock);
  if (OSSFileInfo* record = FindByKeyPrefix(m_MonitorFiles, strPath))
    record->m_strXrefInfo = strXrefInfo;
}

// Takes no lock itself: the caller holds m_MonitorLock, and keeps it while using the pointer,
// since another thread's removal would destroy the record.
OSSFileInfo* CAtelionApp::FindMonitoredRecordLocked(const std::string& strKey) {
  auto found = FindByKey(m_MonitorFiles, strKey);
  return found == m_MonitorFiles.end() ? nullptr : found->get();
}

// The number itself goes to m_nModifiedFileCount; the return value only says whether it is above
// zero, and m_bChangeReported is set to match.
bool CAtelionApp::GetModifiedFileCount() {
  std::lock_guard lock(m_MonitorLock);
  int count =
      static_cast<int>(std::count_if(m_MonitorFiles.begin(), m_MonitorFiles.end(),
                                     [](const auto& record) { return record->m_bModified; }));
  m_nModifiedFileCount = count;
  m_bChangeReported = count > 0 ? 1 : 0;
  return count > 0;
}

// The path depends on the login name, so saving and loading concern whichever user is set at the
// moment of the call.
std::optional<std::filesystem::path> CAtelionApp::MonitoredFilesArchivePath() const {
  std::string folder;
  GetAppDataFolder(folder);
  return MonitoredFileArchivePath(folder, m_strLoginName);
}

void CAtelionApp::SaveMonitoredFiles() {
  std::optional<std::filesystem::path> path = MonitoredFilesArchivePath();
  if (!path)
    return;
  // The archive is built in memory under the lock, because the collected pointers borrow from the
  // list, and written after the lock is released, so a slow disk does not hold up other users of
  // the list.
  std::string bytes;
  {
    std::lock_guard lock(m_MonitorLock);
    // An empty list leaves the file untouched, whereas a list without modified records writes an
    // archive of none.
    if (m_MonitorFiles.empty())
      return;
    std::vector<const OSSFileInfo*> modified;
    for (const auto& record : m_MonitorFiles) {
      if (record->m_bModified)
        modified.push_back(record.get());
    }
    bytes = WriteMonitoredFileArchive(modified);
  }
  // A file that cannot be written keeps what it held; the user is not told, as before.
  (void)platform::fs::write_whole_file_atomically(*path, bytes);
}

platform::Result<void> CAtelionApp::LoadMonitoredFiles() {
  // Emptied before the path is looked up, so no earlier records remain even when there is no
  // archive to read.
  ClearMonitoredFiles();
  std::optional<std::filesystem::path> path = MonitoredFilesArchivePath();
  if (!path)
    return platform::Success{};
  auto bytes = platform::fs::read_whole_file(*path);
  if (bytes.ok()) {
    MonitoredFileArchiveRead read = ReadMonitoredFileArchive(bytes.value());
    // Records read before any damage are added too, though the error is then returned. Going
    // through AddMonitoredFile leaves out those whose local file is gone or whose key is already
    // listed.
    for (OSSFileInfo& record : read.records)
      AddMonitoredFile(std::make_unique<OSSFileInfo>(record));
    if (!read.status.ok())
      return read.status;  // the damaged file stays for a look
  }
  // No file is no failure.
  (void)platform::fs::delete_file(*path);
  return platform::Success{};
}

void CAtelionApp::ClearMonitoredFiles() {
  std::lock_guard lock(m_MonitorLock);
  m_MonitorFiles.clear();
  m_nModifiedFileCount = 0;
}

void CAtelionApp::StartFolderWatch() {
  if (m_bWatchingWorkFolder || m_strWorkFolder.empty())
    return;
  {
    // Set before the watch starts, so that MonitorKeyOf already knows the folder when the first
    // change arrives.
    std::lock_guard lock(m_MonitorLock);
    m_strWatchedFolder = m_strWorkFolder;
  }
  // A user's first login finds no folder of theirs yet: it is made, so that the copies
  // downloaded into it later are watched too (a missing folder cannot be watched).
  (void)platform::fs::ensure_folder(m_strWorkFolder);
  // The flag is raised only on success, so a later call can try again after a failure.
  if (m_DirectoryWatcher.watch_folder(m_strWorkFolder, m_DirectoryChangeHandler) == 0)
    m_bWatchingWorkFolder = 1;
}

// Ends the watch on the folder m_strWorkFolder names now, so this must run before that name is
// changed.
void CAtelionApp::StopFolderWatch() {
  if (!m_bWatchingWorkFolder)
    return;
  m_bWatchingWorkFolder = 0;
  if (m_strWorkFolder.empty())
    return;
  if (m_DirectoryWatcher.is_watched(m_strWorkFolder))
    // A folder that went away meanwhile stopped by itself.
    (void)m_DirectoryWatcher.unwatch_folder(m_strWorkFolder);
}

std::string CAtelionApp::MonitorKeyOf(const std::string& strFullPath) const {
  std::lock_guard lock(m_MonitorLock);
  std::string folder = m_strWatchedFolder;
  // The closing slash keeps sibling folders apart. With "/w/p" watched, the prefix is the 5
  // characters "/w/p/": "/w/p/a/b.dwg" gives "a/b.dwg", while "/w/p2/x.dwg" comes back whole.
  if (!folder.empty() && folder.back() != '/')
    folder.push_back('/');
  if (!folder.empty() && strFullPath.compare(0, folder.size(), folder) == 0)
    return strFullPath.substr(folder.size());
  return strFullPath;
}

void CAtelionApp::SetSyncDialog(platform::win::Hwnd hDialog) {
  std::lock_guard lock(m_SyncDialogLock);
  m_hDlgSync = hDialog;
}

void CAtelionApp::EndSyncDialog(platform::win::Hwnd hDialog) {
  std::lock_guard lock(m_SyncDialogLock);
  // A dialog that ends late must not wipe out the handle of one registered after it.
  if (m_hDlgSync == hDialog)
    m_hDlgSync = platform::win::kNoWindow;
}

void CAtelionApp::NotifySyncDialogFileChanged(const std::string& strLocalPath) {
  std::lock_guard lock(m_SyncDialogLock);
  if (m_hDlgSync == platform::win::kNoWindow)
    return;
  // Stored before the post, so the dialog finds the path when it handles the message.
  m_strChangedFile = strLocalPath;
  // Only a post crosses, never a call into the dialog: a dialog that has just closed
  // refuses it.
  (void)platform::win::post_message(m_hDlgSync, kSyncFileChangedMessage, 0, 0);
}

// Gives the path notified last, which may be newer than the one a given message was posted for.
std::string CAtelionApp::GetChangedFile() const {
  std::lock_guard lock(m_SyncDialogLock);
  return m_strChangedFile;
}

std::string CAtelionApp::GetDiffTempPath(int n) {
  const std::filesystem::path folder = platform::fs::temp_folder() / kDiffTempFolder;
  // An existing folder is fine; a missing one makes the next step fail.
  (void)platform::fs::ensure_folder(folder);
  auto file = platform::fs::make_temp_file(folder, kDiffTempPrefix);
  if (!file.ok())
    return std::string();
  // Only the name is built here, from the unique temporary file's path: a file "X" with n = 2
  // gives "X-2.dwg". An empty string means that no temporary file could be made.
  return file.value().native() + "-" + std::to_string(n) + ".dwg";
}

// Clearing drops modified records without saving them, so SaveMonitoredFiles has to run earlier if
// they are to last.
int CAtelionApp::ExitInstance(int nExitCode) {
  StopFolderWatch();
  ClearMonitoredFiles();
  return nExitCode;
}
