// CMainFrame: the client's single main window around the view with the embedded
// browser. It owns the status bar with the sync, user and settings panes, runs the
// 30-second session check (on a thread of its own), and is the one window through which everything
// else reaches the main thread: WM_CLIENT_COMMAND and commands from the page handlers on the
// browser's renderer thread, WM_PLUGIN_NOTIFY from the CAD plug-in, page addresses by
// WM_COPYDATA from other programs. Other processes find it by its window class
// "AtelionMainFrame" (a page instance keeps the framework's default class).
//
// Closing, it takes no page's request any more and lets the view refuse the page's calls
// and stop the transfers; a close asked for inside a modal loop (a transfer's dialog that
// pumps, a box) goes on once that loop has ended, since the page's call below it is what
// the view waits for. At the end of the session it asks nothing.
//
// Thread: the main (UI) thread; other threads and processes reach it only by messages.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/atelion_app.h"
#include "client/mainframe/atelion_view.h"
#include "client/mainframe/frames/control_proxy.h"
#include "client/mainframe/msg_popup_window.h"
#include "client/mainframe/session_check.h"
#include "platform/ui/frames/frame.h"
#include "platform/ui/paint/looks.h"

class CAtelionApp;
class CAtelionDoc;
class CEarlyEngine;

// The class a page instance's frame keeps: the framework's default one.
inline constexpr const char* kDefaultFrameClassName = "AfxFrameOrView";

// Registers the window class "AtelionMainFrame" (icon 128) once per process; false when
// the class cannot be registered. Windows of other processes do not count: classes
// belong to the process that registers them.
bool RegisterMainFrameClass();
bool IsMainFrameClassRegistered();

// A page address sent by WM_COPYDATA (dwData 101): UTF-16LE text, read up to its first
// NUL but never past the cbData bytes the sender gave; nothing for an empty or
// malformed payload (no data, or an odd byte count).
std::optional<std::string> ReadCopyDataAddress(const platform::win::CopyDataStruct& data);
inline constexpr std::uintptr_t kCopyDataPageAddress = 101;

// The session-check address: the home address, a "/" when it does not end in one, then
// "TLWeb/api/Organ/CheckSessionIsTimeout".
std::string GetSessionCheckUrl(const std::string& strHomeUrl);

class CMainFrame : public platform::ui::Frame, public platform::ui::LookObserver {
 public:
  // `app` and `doc` must outlive the frame.
  // `pEarlyEngine` (may be null) goes to the view; it must outlive the frame.
  CMainFrame(CAtelionApp& app, CAtelionDoc& doc, CEarlyEngine* pEarlyEngine = nullptr);
  ~CMainFrame() override;

  // The class name and style of the window before it is made; false when the class
  // cannot be registered (the frame is not created then).
  bool PreCreateWindow(platform::ui::FrameParams& params);
  // PreCreateWindow, the window (OnCreate) and the view inside it. An error when the
  // frame or its status bar cannot be made.
  platform::Result<void> LoadFrame();

  CAtelionView* GetActiveView() const { return m_view.get(); }
  CAtelionDoc& GetDocument() const { return m_doc; }

  // The page's theme: frame, accent and text colours, highlighted text 10% darker; the
  // whole frame is redrawn at once.
  void ApplyThemeColors(COLORREF clrTitle, COLORREF clrStatus, COLORREF clrText);

  // A change of the kit's look (32847 to 32849): the saved colours go on again
  // (CAtelionApp::OnBeforeThemeChange).
  void on_before_look_change(int look) override;

  // The drawing tools' thumbnail of a drawing (main_frame_frames.cpp): their answer (1 with
  // the picture's bytes in `strBytes`), 0 when there is none.
  int GetDwgThumbnail(const std::string& strDwgPath, std::string& strBytes);

  // Message and command handlers (public for the tests' tables).
  // `lparam` matters only to CLCMD_OPEN_DESIGN: kDesignTitleFromRequest opens the design
  // window under the stored request title (the page's openDesign), else under its own.
  platform::win::LResult OnClientCommand(platform::win::WParam code,
                                         platform::win::LParam lparam = 0);
  platform::win::LResult OnPluginNotify(platform::win::WParam code);
  bool OnCopyData(const platform::win::CopyDataStruct& data);
  void OnLoginDone();
  // 2214: the sync pane animates while modified files wait, and the reminder shows
  // when the user wants it (m_bModifyNotifyPopup).
  platform::win::LResult OnMonitorFileChanged();
  // 2218: the monitored list's archive could not be written: a box says so at once, and
  // the write is tried again on a timer until it succeeds.
  platform::win::LResult OnMonitorArchiveBehind();
  // A new reminder pop-up; it goes when it closes.
  void ShowChangeReminder();
  // The reminders still open.
  int OpenReminderCount() const;
  void OnLogout();
  void OnOptions();
  // 32882: the release notes, then the signed installer is downloaded and started. Without
  // a trusted key (m_strUpdatePublicKey empty) the update is refused with a box.
  void OnUpdateApp();
  void OnOnlineCount();
  void OnRestore();
  void OnOpenOnline();
  // 32881: the pending uploads through the sync dialog; a second command while one runs
  // (from the dialog's own message loop) is dropped.
  void OnSyncPending();
  // Timer 1003: asks the server whether the session still holds, on the session check's
  // own thread (a check still waiting is left to finish); the answer comes back as
  // WM_SESSION_CHECKED.
  void CheckSession();
  // The check's answer for the session it asked about: "false" ends the timer, tells the
  // user, starts the client again and closes this one; a check that passed its limit is
  // told once until a check is answered again. An answer about a session that ended or
  // changed meanwhile, or to a window that closes, changes nothing.
  void OnSessionChecked(ESessionCheckAnswer answer);
  // The session check (its limit, whether one runs), for the tests.
  CSessionCheck& SessionCheck() { return m_sessionCheck; }

  const std::vector<platform::win::Hwnd>& RegisteredWindows() const { return m_registered; }
  // Why the client closed without its browser (the box's text, with Chromium's reason), for
  // the program to tell once the window is gone; "" for any other close.
  const std::string& GetBrowserFailure() const { return m_strBrowserFailure; }
  // The key a downloaded installer must be signed with: the build's (UpdatePublicKeyPem);
  // tests give theirs.
  std::string m_strUpdatePublicKey;
  // The caption: the document's title and the frame title (m_strAppName).
  void UpdateFrameTitle();

 protected:
  platform::win::LResult window_proc(platform::win::Uint message, platform::win::WParam wparam,
                                     platform::win::LParam lparam) override;
  void on_close() override;

 private:
  int OnCreate();
  void AddStatusPanes();
  void SetUserPaneText(const std::string& strText);
  void RunPageCallback(const char* script);
  void PlaceView();
  // The documents' WM_CLIENT_COMMAND codes and the plug-in's notices
  // (main_frame_exchange.cpp); false for a code they do not take. `answer` is the
  // document request's (kDocumentNotOpened for an open that failed).
  bool RunDocumentCommand(platform::win::WParam code, platform::win::LResult& answer);
  bool RunPluginNotice(platform::win::WParam code, platform::win::LResult& result);
  // The secondary windows' WM_CLIENT_COMMAND codes and WM_OPEN_POPUP_FRAME
  // (main_frame_frames.cpp); false for a code they do not take.
  bool RunFrameCommand(platform::win::WParam code, platform::win::LParam lparam = 0);
  platform::win::LResult OnOpenPopupFrame();
  void OnAppAbout();
  // The close's first step (once): no page's request is taken any more, the page's calls are
  // refused and the running transfers stop (CAtelionView::EndPageCalls).
  void BeginClose();
  // WM_BROWSER_FAILED: the client closes without a question, and tells why once it has.
  void OnBrowserFailed();

  CAtelionApp& m_app;
  CAtelionDoc& m_doc;
  CEarlyEngine* m_pEarlyEngine;
  std::unique_ptr<CAtelionView> m_view;
  CMorwick m_wndMorwick;  // the hidden drawing tools
  std::vector<platform::win::Hwnd> m_registered;
  std::vector<std::unique_ptr<CMSgPopupWindow>> m_reminders;
  bool m_bCreateFailed = false;
  bool m_bSyncRunning = false;  // set only while command 32881 runs
  bool m_bClosing = false;      // the close has begun and cannot be taken back
  // The session ends (WM_QUERYENDSESSION), or the browser is gone: the close asks nothing.
  bool m_bCloseWithoutAsking = false;
  std::string m_strBrowserFailure;
  CSessionCheck m_sessionCheck;
  std::string m_strCheckedSessionKey;  // the session the running or last check asked about
  bool m_bSessionTimeoutTold = false;  // since a check was last answered
};

// The main frame of this process (CAtelionApp::m_pMainFrame); null before it exists.
CMainFrame* GetMainFrame();
