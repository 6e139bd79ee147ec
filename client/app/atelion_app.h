// CAtelionApp: the application object of the desktop client, one per process.
//
// It holds the client's global state (session, settings, paths, the request fields
// through which the page handlers hand work to the main frame, the current document,
// window requests) and the operations on "ClientUser.ini" and the work folder. Every
// other part of the client reads and writes its fields; the field names are theirs.
// Texts are UTF-8. Paths are native and folders end in a separator where the Windows
// program's end in "\".
//
// The monitored-file list (the upload queue) and the work-folder watch are a service of
// their own (monitored_file_service.h) that the object holds.
// Thread: each member's group below says whose it is. The operations run on the UI
// thread, except CheckClientUpdate and the folder checks, which the page's login calls on
// the browser's renderer thread, and GetDwgThumbnail, which any thread may call. The
// session is written on the main thread alone and read as a copy on any (session.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/app/main_window_codes.h"
#include "client/app/monitor/directory_change_handler_monitor.h"
#include "client/app/monitor/monitored_file_service.h"
#include "client/app/recent_files.h"
#include "client/app/session.h"
#include "client/transfer/oss_file_info.h"
#include "platform/fs/lock_file.h"
#include "platform/mutex.h"
#include "platform/result.h"
#include "platform/thread_owned.h"
#include "platform/win/types.h"

using COLORREF = std::uint32_t;

class CStartupObserver;
namespace platform::ui {
class Window;
}

// The window class of the main frame; the instance check looks for it.
inline constexpr const char* kMainFrameClassName = "AtelionMainFrame";
// The application's registry key below HKCU\Software, and the kit's own section.
inline constexpr const char* kAppRegistryKey = "Halcyra\\Atelion";
inline constexpr const char* kAppRegistrySettingsSection = "Settings";
// The settings file, in the program folder and in the user's "Atelion" folder.
inline constexpr const char* kClientUserIniName = "ClientUser.ini";

// A login name that cannot name the work folder (one Windows could not hold as a folder
// name, such as "corp\zhang"): told at the login and by every call that needs the folder.
inline constexpr const char* kLoginNameNoFolderFormat =
    "登录名[%s]不能作为工作文件夹的名称（名称中不能有 \\ / : * ? \" < > | ），"
    "无法在本机打开、下载或上传文件。";

// Read buffers of the settings file, in characters.
inline constexpr std::size_t kSettingReadChars = 1024;
inline constexpr std::size_t kLoginReadChars = 260;  // LoginName, LoginSaved
// LoginPWD: the protected form of a password is about a third longer than the password
// and some fifty characters more, so 260 would keep passwords of only about 160 bytes.
// Values written for the shorter read still read.
inline constexpr std::size_t kStoredPasswordReadChars = 4096;
// A password whose protected form does not fit that read is not saved, and the login
// tells the user so.
inline constexpr const char* kPasswordNotSavedText =
    "密码太长，无法保存在本机，下次登录时请重新输入密码。";

class CAtelionApp final : private CMonitoredFileService::Client {
 public:
  CAtelionApp();
  CAtelionApp(const CAtelionApp&) = delete;
  CAtelionApp& operator=(const CAtelionApp&) = delete;

  // --- Settings and folders (app_settings.cpp, app_folders.cpp) ---
  // Reads the program copy and the user copy of "ClientUser.ini" into the members.
  void LoadSettings();
  // The saves of the user copy try every key of theirs; a key that cannot be written
  // fails the save with the first such failure (its message names the file).
  // [Setting] NowWebAppVer of the user copy.
  platform::Result<void> SaveWebAppVersion();
  // The login into [UserInfo] and [UrlInfo] of the user copy; the session takes the
  // standard documents' version when they were synced. A password to be saved that is too
  // long for the settings file is left out, the rest written, and the result is
  // kPasswordNotSavedText (after a write that failed, that failure). Main thread: it
  // writes the session.
  platform::Result<void> SaveLoginInfo(bool bStdDocsSynced, int nStdDocVersion);
  // Clears the user copy's read-only attribute, then writes the options keys.
  platform::Result<void> SaveOptions();
  // Clears the user copy's read-only attribute, then writes the theme colours.
  platform::Result<void> SaveThemeColors();

  // The user's "Atelion" folder with a trailing separator, created when missing; the
  // program folder when it cannot be made.
  void GetAppDataFolder(std::string& strFolder) const;
  // The program file's folder with a trailing separator.
  void GetExeFolder(std::string& strFolder) const;
  // The browser's cache folder, %TEMP%\Atelion\Cache: what LoadSettings puts into
  // m_strCacheDir, known before the settings are loaded.
  static std::string GetBrowserCacheFolder();
  // The session's work folder = its work path, joined with the login name when both are
  // set; none for a login name that cannot name a folder (IsLoginNameRefusedAsFolder).
  // Main thread: it writes the session.
  void UpdateWorkFolder();
  // Whether the login name is one the work folder cannot be named after.
  bool IsLoginNameRefusedAsFolder() const;
  // kLoginNameNoFolderFormat in an OK box over the main window.
  void TellLoginNameRefused() const;
  // Whether there is a work folder; without one the user hears why: told that the login
  // name cannot name it, or asked to set one (AskToSetWorkFolder).
  bool HasWorkFolderOrTell();
  // The local folder that mirrors a cloud folder; "" when there is no work folder (the
  // user is told why, HasWorkFolderOrTell) or when a name or path would lead out of the
  // work folder.
  std::string GetLocalFolderPath(const std::string& strBucketName,
                                 const std::string& strDisplayPath);
  // Posts the update command to the main window when the server offers a newer client
  // with an installer; true then.
  bool CheckClientUpdate();

  // The program copy and the user copy of "ClientUser.ini".
  std::filesystem::path ProgramIniPath() const;
  std::filesystem::path UserIniPath() const;

  // "尚未设定工作文件夹，是否现在设定？"; Yes sends the options command to the main window.
  void AskToSetWorkFolder();
  // Runs the options dialog filled from the members; on OK stores its values and saves
  // them, and restarts the client with "-clear" when the address changed and
  // `bRestartOnAddressChange` is set. On cancel `bClearRequest` takes the dialog's
  // cache-clear request. The dialog's result (IDOK 1, IDCANCEL 2).
  int RunOptions(platform::win::Hwnd hParent, bool& bClearRequest, bool bRestartOnAddressChange);

  // --- Secondary windows (client/mainframe/file_frame_openers.cpp: only programs with the
  // main window have them). Each answers the new window's view, or null. ---
  // Stores the address and title as the request, then opens a page window on it.
  platform::ui::Window* OpenPageFrame(const std::string& strUrl, const std::string& strTitle);
  // A page window on the stored request.
  platform::ui::Window* OpenIEWindow();
  // The design window (the project centre) titled `strTitle`.
  platform::ui::Window* OpenDesignWindow(const std::string& strTitle);
  // A drawing viewer on the request, in view or in mark-up mode.
  platform::ui::Window* OpenDwgViewerWindow();
  platform::ui::Window* OpenMarkupViewerWindow();
  // The main window's drawing-tools thumbnail of a drawing (a PNG's bytes into
  // `strBytes`): 1 with the bytes, 0 without a main window or a picture. The control
  // belongs to the main thread: from another thread (a page's upload) the call is sent
  // there and waited for.
  int GetDwgThumbnail(const std::string& strDwgPath, std::string& strBytes);
  // The kit's hook before a change of look, for `hWindow`: the main window takes the saved
  // theme colours again (m_bThemeColorsSet).
  void OnBeforeThemeChange(platform::win::Hwnd hWindow);

  // A temporary drawing path for the drawing compare: a new "DIF….tmp" file in the
  // temporary "Atelion" folder with "-<n>.dwg" appended; "" when no name can be made.
  std::string GetDiffTempPath(int n);

  // After the message loop: stops the watch and clears the list; answers the loop's
  // exit code.
  int ExitInstance(int nExitCode);

  // --- Start-up (atelion_app.cpp) ---
  // InitInstance's steps up to the document template: the command line, the instance
  // check, the registry, the splash. False when the program is to end (a running client
  // was activated, or the splash ended with Cancel). The document template, the main
  // frame and the theme and font set-up come with the main frame. `pObserver` (may be
  // null) hears from the splash.
  bool StartUp(const std::string& strCommandLine, CStartupObserver* pObserver = nullptr);
  // Why the last StartUp reached no server ("" when it did, or when the program ends for
  // another reason: a running client took over, the session ended).
  const std::string& StartFailure() const { return m_strStartFailure; }
  // Applies the command line: switches, start address, page instance. True when the
  // instance check is to run.
  bool ApplyCommandLine(const std::string& strCommandLine);
  // The instance check: a running client's main frame is shown, restored and brought
  // to the front; true when there was one (this process then ends).
  static bool ActivateRunningInstance();
  // --- The user's single client (instance_lock.cpp) ---
  // The instance check of a start that runs it, made safe against a client started at the
  // same moment: the user's instance lock first, then the check. A start that finds the
  // lock held waits for the holder's main frame and activates it; it takes the lock once
  // the holder has ended without one. False when this process is to end (a client was
  // activated, or a starting one kept the lock past kInstanceStartWaitMs).
  bool ClaimSingleInstance();
  // Takes the user's instance lock when it is free; held until the process ends.
  enum class InstanceLock { kTaken, kHeldElsewhere, kUnavailable };
  InstanceLock TakeInstanceLock();
  // The user's instance lock file, in the user's temporary folder.
  static std::filesystem::path InstanceLockPath();
  // Writes HKCU\Software\Halcyra\Atelion\Options "AppPath" = the program folder.
  bool WriteAppPath() const;

  // Which thread each member belongs to. The page's handlers run on the browser's renderer
  // thread, the main frame on the main (UI) thread. A page's request crosses only through
  // its ticket (page_request.h): the fields of its call travel with it and the main frame
  // puts them into the members below when it takes the message, so that the request fields,
  // the current document and the window requests belong to the main thread alone. The
  // checking builds abort on a touch of a checked member from another thread.

  // The main thread: the thread that made the application object.
  platform::ThreadChecker m_mainThread;
  // The page's thread: the renderer thread, the first that touches a member of its own
  // (a test whose page calls run on another thread than the test before forgets it).
  platform::ThreadChecker m_pageThread;

 private:
  // Made early, so that it outlives every member that reads it (the monitored files).
  CSession m_session{m_mainThread};
  std::string m_strStartFailure;  // the main thread's

 public:
  // --- Made before any page runs, then read on any thread ---
  // The program file. The framework fills it from the running process; tests point it
  // at a folder of their own.
  std::filesystem::path m_exeFilePath;
  // The main window (MFC's m_pMainWnd); kNoWindow before the main frame exists. Set and
  // cleared by the main frame on the main thread while the pages, the engine's threads and
  // the dialogs' workers read it to send and post to it: hence atomic.
  std::atomic<platform::win::Hwnd> m_hMainWnd{platform::win::kNoWindow};

  // --- The session: one writer, the main thread; every reader takes a copy (session.h) ---
  // A copy of the session's values: any thread. Writes go through UpdateSession.
  const SessionValues Session() const { return m_session.Get(); }
  // Runs `change` on the session's values: the main thread alone; `change` must not read
  // the session again.
  template <class Change>
  void UpdateSession(Change&& change) {
    m_session.Update(std::forward<Change>(change));
  }

  // --- Settings: written by the command line and the settings load before any page
  // runs, then read on any thread ---
  std::string m_strWindowsUser;
  std::string m_strClientPlatform = "x32";
  std::uint8_t m_bFtpPassive = 1;
  std::string m_strAppVersion;
  int m_nViewerDriver = 0;
  int m_nViewerSkin = 0;
  int m_nWebAppVersion = 1;
  int m_nUploadPartUnit = 200;
  std::string m_strStartUrl;
  int m_bPageInstance = 0;
  int m_bThemeColorsSet = 0;
  int m_bClearCache = 0;
  std::string m_strCookieDir;
  std::string m_strCacheDir;
  std::string m_strAppTitle = "Tovra";
  std::string m_strAppName = "Cirranex";
  // The framework's recent-file entries, read at start-up.
  RecentFileList m_recentFiles;
  std::string m_strFlashPath;
  int m_bAutoStart = 0;

  // --- The main thread (checked): what a page's request hands over, and the main
  // frame's own state. ---
  template <class T>
  using MainThread = platform::ThreadOwned<T>;
  // The request to the main frame: an address or local path and its title.
  MainThread<std::string> m_strRequestUrl{m_mainThread};
  MainThread<std::string> m_strRequestTitle{m_mainThread};
  // The current document.
  MainThread<int> m_nCurFileId{m_mainThread};
  MainThread<int> m_nCurFileVer{m_mainThread};
  MainThread<int> m_nCurDirId{m_mainThread};
  MainThread<int> m_nCurPrjId{m_mainThread};
  MainThread<int> m_nCurSpecialId{m_mainThread};
  MainThread<int> m_nCurRefParam{m_mainThread};
  MainThread<std::string> m_strCurExtent{m_mainThread};
  MainThread<std::string> m_strCurLayout{m_mainThread};
  // The page frame in which the main frame runs page callbacks.
  MainThread<std::int64_t> m_nScriptFrameId{m_mainThread, 0};
  // The viewer and FTP-download requests.
  MainThread<std::string> m_strFtpInfo{m_mainThread};
  MainThread<int> m_nViewFileType{m_mainThread, 0};
  MainThread<std::string> m_strFtpRemoteFile{m_mainThread};
  MainThread<std::string> m_strViewerLocalFile{m_mainThread};
  MainThread<std::string> m_strViewerModifyTime{m_mainThread};
  MainThread<int> m_bViewerMarkup{m_mainThread, 0};
  // The next page window.
  MainThread<int> m_nWindowShowType{m_mainThread, 0};
  MainThread<int> m_nWindowWidth{m_mainThread, 0};
  MainThread<int> m_nWindowHeight{m_mainThread, 0};
  MainThread<int> m_bPopupWindow{m_mainThread, 0};
  // The archive import's values.
  MainThread<std::string> m_strArcConnCmd{m_mainThread};
  MainThread<std::string> m_strArcUserCode{m_mainThread};
  MainThread<std::string> m_strArcOpParam{m_mainThread};
  // The theme (also read by the settings load and save).
  MainThread<COLORREF> m_clrTitle{m_mainThread, 0};
  MainThread<COLORREF> m_clrStatus{m_mainThread, 0};
  MainThread<COLORREF> m_clrText{m_mainThread, 0};
  MainThread<int> m_bLoggedIn{m_mainThread, 0};
  MainThread<int> m_nOnlineUsers{m_mainThread, 0};

  // --- The page's thread (checked): what the page's calls keep between them. ---
  platform::ThreadOwned<std::string> m_strAllowFiles{m_pageThread};
  platform::ThreadOwned<int> m_bNeedRefreshList{m_pageThread, 1};

  // What GetDwgThumbnail asks on the main thread: the main frame sets it while it exists,
  // so that the layers below it (the sync dialog) reach its drawing-tools control.
  MainThread<std::function<int(const std::string& strDwgPath, std::string& strBytes)>>
      m_dwgThumbnailSource{m_mainThread};

  // Held while this process is the user's client (instance_lock.cpp); main thread.
  platform::fs::LockFile m_instanceLock;

  // The monitored-file service and the handler of its watch; the service, which holds
  // the watch, goes first.
  CDirectoryChangeHandlerMonitor m_DirectoryChangeHandler{m_MonitoredFiles};
  CMonitoredFileService m_MonitoredFiles{*this, m_DirectoryChangeHandler};

 private:
  // -- CMonitoredFileService::Client
  std::string WorkFolder() const override { return Session().m_strWorkFolder; }
  std::string LoginName() const override { return Session().m_strLoginName; }
  std::string AppDataFolder() const override;
  platform::win::Hwnd MainWindow() const override { return m_hMainWnd; }

  // HasWorkFolderOrTell and TellLoginNameRefused on one copy of the session, so that what
  // was checked is what a caller then uses.
  bool HasWorkFolderOrTell(const SessionValues& session);
  void TellLoginNameRefused(const std::string& strLoginName) const;
};

// The one application object of the client (theApp).
CAtelionApp& TheApp();
