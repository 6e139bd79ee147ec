// Numbers of the main window that cross thread and process boundaries or that tests
// see: private messages, commands, status panes, timers, resources and texts.
#pragma once

#include "client/app/main_window_codes.h"
#include "common/handoff/codes.h"
#include "platform/result.h"
#include "platform/win/types.h"

namespace mainframe {

// Errors of the client's own windows. Numbers are fixed.
enum MainframeError : int {
  kErrorWindowNotCreated = 1,  // the main window, its class or its view could not be made
};
constexpr platform::ErrorDomain error_domain_of(MainframeError) {
  return platform::ErrorDomain::kClient;
}

using platform::win::Uint;

// Private messages (numbers fixed). The monitored-file service's to the main frame are
// numbered where the service sends them (client/app/monitor/monitored_file_service.h).
inline constexpr Uint WM_SET_DOC_TITLE = 2225;
inline constexpr Uint WM_FIT_BROWSER = 2226;
inline constexpr Uint WM_OPEN_POPUP_FRAME = 2347;
inline constexpr Uint WM_QUERY_LOGGED_IN = 10995;
inline constexpr Uint WM_REGISTER_WINDOW = 11023;
using ::WM_CLIENT_COMMAND;
using ::WM_PLUGIN_NOTIFY;
// The Linux build's own, within the process: to the view, Chromium ended by itself, and
// its main browser closed without the view asking; to the main frame, the browser is gone
// for good (the view could not start it again).
inline constexpr Uint WM_BROWSER_ENDED = 2242;
inline constexpr Uint WM_MAIN_BROWSER_CLOSED = 2243;
inline constexpr Uint WM_BROWSER_FAILED = 2244;
// To the main frame from the session check's thread: its answer (ESessionCheckAnswer).
inline constexpr Uint WM_SESSION_CHECKED = 2245;

// WM_REGISTER_WINDOW's wParam.
inline constexpr platform::win::WParam kRegisterWindowAdd = 1;
inline constexpr platform::win::WParam kRegisterWindowRemove = 2;

// Commands (WM_COMMAND ids), numbered with their senders' (client/app/main_window_codes.h).
using ::ID_LOGIN_DONE;
using ::ID_LOGOUT;
using ::ID_ONLINE_COUNT;
using ::ID_OPEN_ONLINE;
using ::ID_OPTIONS;
using ::ID_RESTORE;
using ::ID_STATUS_PICTURE;
using ::ID_SYNC_PENDING;
using ::ID_UPDATE_APP;
using ::ID_USER_PANE;

// Status-bar panes (their ids are the command ids above).
inline constexpr int kPanePicture = ID_STATUS_PICTURE;
inline constexpr int kPaneSync = ID_SYNC_PENDING;
inline constexpr int kPaneUser = ID_USER_PANE;
inline constexpr int kPaneOptions = ID_OPTIONS;
inline constexpr int kPaneOnline = ID_OPEN_ONLINE;  // never created; see OnOnlineCount
inline constexpr int kStatusBarId = 59393;

// WM_CLIENT_COMMAND codes (wParam) that the main frame carries out, numbered with their
// senders' (client/app/main_window_codes.h).
using ::CLCMD_FTP_DOWNLOAD;
using ::CLCMD_IE_CLOSED;
using ::CLCMD_IMPORT_ARC;
using ::CLCMD_INSERT_CURFILE;
using ::CLCMD_OPEN_CURFILE;
using ::CLCMD_OPEN_FILE_VIEWER;
using ::CLCMD_OPEN_PDF;
using ::CLCMD_OPEN_TAB;
using ::CLCMD_REF_CURFILE;
using ::CLCMD_SET_THEME;
using ::CLCMD_VIEW_CURFILE;

// The session check: timer 1003 every 30 seconds.
inline constexpr Uint IDT_SESSION_CHECK = 1003;
inline constexpr Uint kSessionCheckPeriodMs = 30000;
// The monitored list's archive that could not be written is tried again every 5 seconds
// until it holds the list.
inline constexpr Uint IDT_ARCHIVE_RETRY = 1004;
inline constexpr Uint kArchiveRetryPeriodMs = 5000;
// A close asked for inside a modal loop (a transfer's dialog, a box) goes on once the
// loop has ended: the frame looks again every 100 ms.
inline constexpr Uint IDT_CLOSE_AGAIN = 1006;
inline constexpr Uint kCloseAgainPeriodMs = 100;
// The view starts the engine again once the calls of the ended browser's pages are over:
// it looks every 200 ms.
inline constexpr Uint IDT_ENGINE_RESTART = 1005;
inline constexpr Uint kEngineRestartPeriodMs = 200;
// The sync pane's animation: one frame every 500 ms.
inline constexpr Uint kSyncAnimationPeriodMs = 500;

// Resources.
inline constexpr int IDR_MAINFRAME = 128;       // the frame's icon
inline constexpr int IDB_STATUS_PICTURE = 213;  // 128 x 16, magenta transparent
inline constexpr int IDB_SYNC_ANIMATION = 201;  // nine 20 x 20 frames
inline constexpr int IDI_OPTIONS = 181;
inline constexpr int IDS_LOGGED_IN_USER = 109;
inline constexpr int kStatusPictureWidthPx = 128;
inline constexpr int kStatusPictureHeightPx = 16;
inline constexpr int kSyncFrameCount = 9;
inline constexpr int kSyncFrameSizePx = 20;

// Texts.
inline constexpr const char* kLoggedInUserFormat = "当前登录用户：%s<%s>";
inline constexpr const char* kNotLoggedInText = "尚未登录";
inline constexpr const char* kSyncPaneLabel = "同步";
inline constexpr const char* kSyncPaneText = "待同步文件列表";
inline constexpr const char* kOptionsPaneText = "设置";
inline constexpr const char* kOnlineUsersFormat = "在线人数(%d)";
inline constexpr const char* kSessionTakenText = "当前用户账号已经在其它位置登录，软件将关闭重启！";
// A session check the platform did not answer within its limit; told once until a check is
// answered again.
inline constexpr const char* kSessionCheckTimedOutText =
    "平台长时间没有回应登录状态的检查，请检查网络连接是否正常。";
inline constexpr const char* kSingleDocumentText = "单文档浏览不支持此功能！";
inline constexpr const char* kLogoutFailedText =
    "注销失败：无法清除本机保存的登录信息，请检查用户配置文件是否只读或被占用！";
inline constexpr const char* kCloseWithChangesText =
    "发现有修改的文件尚未同步到服务器，是否立即同步？";
inline constexpr const char* kCopyDataPageTitle = "表单";
inline constexpr const char* kUpdateNotSignedText = "下载的升级程序未通过签名验证，已取消升级！";
inline constexpr const char* kUpdateNoKeyText = "本客户端没有配置升级程序的签名公钥，无法升级！";
// The browser that cannot start, or that ended and cannot start again: Chromium's reason
// follows.
inline constexpr const char* kBrowserStartFailedFormat = "浏览器无法启动，客户端将关闭。\n\n%s";
inline constexpr const char* kBrowserEndedFormat =
    "浏览器意外结束，无法重新启动，客户端将关闭。\n\n%s";
// What a page's call meets while the client closes.
inline constexpr const char* kClosingCallText = "the client is closing";

// Page callbacks the main frame runs in the main page.
inline constexpr const char* kImportFileCallback = "ClientUI_ImportFile_Callback();";
inline constexpr const char* kPageWindowClosedCallback = "TLIECallbackMethodWhenClose() ";
inline constexpr const char* kOpenOnlineCallback = "OpenOnline();";

// Secondary frames: page windows, the design window and the drawing viewers.
using ::CLCMD_MARK_DWG_VIEWER;
using ::CLCMD_OPEN_DESIGN;
using ::CLCMD_OPEN_DWG_VIEWER;
using ::CLCMD_OPEN_IE;
using ::kDesignTitleFromRequest;
inline constexpr int IDR_FILEFRAME = 212;
inline constexpr int kMorwickId = 1911;  // the drawing tools' child window
inline constexpr int kPopupFrameWidthPx = 720;
inline constexpr int kPopupFrameHeightPx = 500;
// A page window of show type 1 takes this share of the main window, in percent.
inline constexpr int kPageFrameSharePercent = 92;
// The design and viewer windows leave the main window's top this free.
inline constexpr int kToolFrameTopGapPx = 40;
inline constexpr const char* kPopupFrameTitle = "请选择";
inline constexpr const char* kDesignFrameTitle = "设计文件";

}  // namespace mainframe
