// CMonitoredFileService: the monitored-file list (the copies that wait to be uploaded),
// the archive that keeps it across sessions, the work folder's watch and the slot of the
// running sync dialog.
//
// Thread: the operations run on the main thread and on the page's (the renderer thread):
// m_MonitorLock covers the list and its counters, and is never held while a message is
// sent or a box is up; a caller outside reaches the list only through a LockedList, which
// holds it; the keeper has its own lock, taken before m_MonitorLock. The watch's
// notices come on the main thread. The sync dialog's slot is for any thread, under
// m_SyncDialogLock.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/monitor/monitored_file_keeper.h"
#include "client/app/monitor/monitored_file_list.h"
#include "client/transfer/oss_file_info.h"
#include "platform/mutex.h"
#include "platform/result.h"
#include "platform/win/folder_watch.h"
#include "platform/win/types.h"

// A monitored file changed: sent to the main frame (WM_MONITOR_FILE_CHANGED), and posted
// to a running sync dialog (WM_SYNC_FILE_CHANGED).
inline constexpr platform::win::Uint kMonitorFileChangedMessage = 2214;
inline constexpr platform::win::Uint kSyncFileChangedMessage = 2217;
// A change of the monitored list could not be written to its archive: posted to the main
// frame (WM_MONITOR_ARCHIVE_BEHIND), which tells the user and tries again until it is.
inline constexpr platform::win::Uint kMonitorArchiveBehindMessage = 2218;

class CMonitoredFileService {
 public:
  // What the service reads of the client it serves. Thread: any.
  class Client {
   public:
    // A copy of the session's work folder ("" without one).
    virtual std::string WorkFolder() const = 0;
    // A copy of the session's login name, which names the archive.
    virtual std::string LoginName() const = 0;
    // The user's "Atelion" folder with a trailing separator.
    virtual std::string AppDataFolder() const = 0;
    // The main window, kNoWindow while there is none.
    virtual platform::win::Hwnd MainWindow() const = 0;

   protected:
    ~Client() = default;
  };

  // `client` and `changeHandler` must outlive the service.
  CMonitoredFileService(const Client& client, platform::win::FolderChangeHandler& changeHandler)
      : m_DirectoryChangeHandler(changeHandler), m_client(client) {}
  CMonitoredFileService(const CMonitoredFileService&) = delete;
  CMonitoredFileService& operator=(const CMonitoredFileService&) = delete;

  // The client's main window, which hears of changes; kNoWindow while there is none.
  platform::win::Hwnd MainWindow() const { return m_client.MainWindow(); }

  // Appends the record unless one has exactly the same key (case-sensitive) or its local
  // copy does not exist; else the record is dropped.
  void AddMonitoredFile(std::unique_ptr<OSSFileInfo> pRecord);
  // Removes the first record whose key equals the path without regard to case.
  void RemoveMonitoredFile(const std::string& strPath);
  // As RemoveMonitoredFile, but a modified record stays, and so does any when the path
  // holds ".pdf" (case-sensitive).
  void DropUnmodifiedMonitoredFile(const std::string& strPath);
  // The specialty of the first record keyed by the path (case-insensitive); -1 and ""
  // without one.
  int GetMonitoredFileSpecialty(const std::string& strPath, std::string& strSpecialtyName);
  // 1 when a record's key is a prefix of the path (lower-cased); its reference text into
  // `strXrefInfo` when it is modified, else "". 0 without a match.
  int IsFileQueued(const std::string& strPath, std::string& strXrefInfo);
  // Sets the reference text of the first record whose key is a prefix of the path.
  void FindMonitoredFile(const std::string& strPath, const std::string& strXrefInfo);
  // Counts the modified records into m_nModifiedFileCount; m_bChangeReported and the
  // answer are (count > 0).
  bool GetModifiedFileCount();
  // Writes the modified records to the user's archive, through the one atomic rewrite (a
  // crash leaves the old archive or the new, never a cut one). While the list follows
  // its archive (monitored_file_keeper.h) every change of them is written at once and
  // this only makes sure; a list that follows none is written to the login's archive,
  // except an empty one, which leaves an older archive. A login name that names no
  // archive writes nothing. A file that cannot be written keeps what it held; the error
  // names it (the records stay in memory, so an upload now still takes them).
  platform::Result<void> SaveMonitoredFiles();
  // SaveMonitoredFiles, and a box over `owner` when the archive could not be written.
  void SaveMonitoredFilesOrTell(platform::win::Hwnd owner);
  // Lets the list of the session before go (its archive keeps it), replaces the list by
  // the login's archive's records (each through AddMonitoredFile) and has the list follow
  // that archive from now on; the file is never deleted, only rewritten. A damaged archive
  // keeps the records read before the damage and stays on disk as it is until the list
  // changes; its error is the answer. Records whose copies lie outside the work folder are
  // refused, and the answer's error names them (after the damage, when there is one).
  platform::Result<void> LoadMonitoredFiles();
  // LoadMonitoredFiles for the login the page just made, before the page hears it succeeded:
  // an open right after the login must find the copies that wait to be uploaded. Its
  // answer waits for LoadMonitoredFilesForLogin.
  void PreloadMonitoredFiles();
  // The main frame's login: the answer of the page login's load, once; without one (a login
  // made otherwise) LoadMonitoredFiles now.
  platform::Result<void> LoadMonitoredFilesForLogin();
  // Empties the list; a followed archive follows (the sync dialog's clear).
  void ClearMonitoredFiles();
  // The session's list ends (the document closes, the program exits): its archive keeps
  // what it holds and no longer follows the list, so the clear that comes next keeps it.
  void ReleaseMonitoredFileArchive();
  // The user's archive file; none for a login name that could lead out of the folder.
  std::optional<std::filesystem::path> MonitoredFilesArchivePath() const;
  // `failed`, told as the archive's: "修改过的文件列表无法保存到[<file>]：<failure>".
  platform::Error UnsavedMonitoredFilesError(const platform::Error& failed) const;

  // Watches the session's work folder with the change handler, when it is not watched yet.
  void StartFolderWatch();
  // The work folder has folders that the user's watches do not cover: a box names the
  // folder and the limit, once in the program's life.
  void TellFolderWatchLimit(const std::string& strFolder);
  // Stops watching the folder that the session's work folder names now.
  void StopFolderWatch();
  // The running sync dialog, which runs on the thread that started it (the main thread's
  // pending run, or the renderer thread for a page's upload) while the folder watch tells
  // it of changes from the main thread: both go through these, under m_SyncDialogLock.
  // The dialog's window while it runs; a dialog that ends clears only its own.
  void SetSyncDialog(platform::win::Hwnd hDialog);
  void EndSyncDialog(platform::win::Hwnd hDialog);
  // Stores the path and posts WM_SYNC_FILE_CHANGED to the sync dialog while one runs.
  void NotifySyncDialogFileChanged(const std::string& strLocalPath);
  // The path of the last change told to a running sync dialog.
  std::string GetChangedFile() const;
  // A full path the watch reports, in the keys' form: relative to the watched folder.
  std::string MonitorKeyOf(const std::string& strFullPath) const;
  // Copies of the modified records, in list order.
  std::vector<OSSFileInfo> CollectModifiedMonitoredFiles() const;
  // Rewrites the followed archive when its records changed; false when none follows.
  // Called without m_MonitorLock after every change of the list; `storedChanged` false
  // says the change touched no stored (modified) record, so only a write that failed
  // before is tried again.
  // A write that fails (its disk full, say) is posted to the main window once, until a
  // write succeeds again.
  bool KeepMonitoredFileArchive(bool storedChanged = true);
  // Success, or the failure (naming the file) of the followed archive's last write while
  // it is behind the list.
  platform::Result<void> MonitoredFileArchiveState() const;
  // Tries a failed write of the followed archive again; true when it holds the list now
  // or nothing follows (nothing is left to try).
  bool RetryMonitoredFileArchive();

  // The list, held under m_MonitorLock while the object lives: for a caller that walks it
  // or changes its records in place (a record is found with Find, by its key). Keep it
  // briefly, and call no other operation of the service while it lives.
  class ATELION_SCOPED_CAPABILITY LockedList {
   public:
    explicit LockedList(CMonitoredFileService& service) ATELION_ACQUIRE(service.m_MonitorLock)
        : m_lock(service.m_MonitorLock), m_list(service.ListLocked()) {}
    ~LockedList() ATELION_RELEASE() {}
    LockedList(const LockedList&) = delete;
    LockedList& operator=(const LockedList&) = delete;

    CMonitoredFileList* operator->() const { return &m_list; }
    CMonitoredFileList& operator*() const { return m_list; }

   private:
    platform::MutexLock m_lock;
    CMonitoredFileList& m_list;
  };

 private:
  // The list, on both threads (under m_MonitorLock, with the counters); made before the
  // keeper and the watch, and so gone after them.
  mutable platform::Mutex m_MonitorLock;
  CMonitoredFileList m_MonitorFiles ATELION_GUARDED_BY(m_MonitorLock);
  // The answer of PreloadMonitoredFiles until the main frame's login takes it.
  std::optional<platform::Result<void>> m_preloadedMonitorFiles ATELION_GUARDED_BY(m_MonitorLock);
  // The folder the watch was started on.
  std::string m_strWatchedFolder ATELION_GUARDED_BY(m_MonitorLock);

 public:
  // The archive the list follows; its own lock is taken before m_MonitorLock.
  CMonitoredFileKeeper m_MonitorKeeper;
  std::atomic<bool> m_bFolderWatchLimitTold = false;
  // The archive's failed write has been posted to the main window and not caught up since.
  std::atomic<bool> m_bMonitorArchiveBehindTold = false;
  std::atomic<int> m_nModifiedFileCount = 0;
  std::atomic<int> m_bChangeReported = 0;
  std::atomic<int> m_bWatchingWorkFolder = 0;
  // The watch on the work folder.
  // The handler of the watch's notices, which come on the thread that made the watcher,
  // the main thread.
  platform::win::FolderChangeHandler& m_DirectoryChangeHandler;
  platform::win::FolderWatcher m_DirectoryWatcher;

 private:
  // The first record keyed by the path (case-insensitive), or null.
  OSSFileInfo* FindMonitoredRecordLocked(const std::string& strKey) ATELION_REQUIRES(m_MonitorLock);
  CMonitoredFileList& ListLocked() ATELION_REQUIRES(m_MonitorLock) { return m_MonitorFiles; }

  const Client& m_client;
  // The running sync dialog and the last change told to it: any thread, under the lock.
  mutable platform::Mutex m_SyncDialogLock;
  platform::win::Hwnd m_hDlgSync ATELION_GUARDED_BY(m_SyncDialogLock) = platform::win::kNoWindow;
  std::string m_strChangedFile ATELION_GUARDED_BY(m_SyncDialogLock);
};
