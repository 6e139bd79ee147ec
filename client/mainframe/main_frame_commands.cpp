// CMainFrame: commands, the WM_CLIENT_COMMAND and WM_PLUGIN_NOTIFY tables, page
// addresses from other programs and the session check.
#include "client/app/atelion_app.h"
#include "client/app/client_restart.h"
#include "client/app/monitor/monitored_file_service.h"
#include "client/handoff/cad_plugins.h"
#include "client/mainframe/main_frame.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "platform/profile/profile.h"
#include "platform/text/encoding.h"
#include "platform/text/format.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/users/message_box.h"
#include "platform/ui/windows/wait_cursor.h"

namespace ui = platform::ui;
namespace win = platform::win;
using namespace mainframe;

namespace {

constexpr const char* kSessionCheckPath = "TLWeb/api/Organ/CheckSessionIsTimeout";
constexpr const char* kClearSwitch = "-clear";

}  // namespace

std::string GetSessionCheckUrl(const std::string& strHomeUrl) {
  std::string url = strHomeUrl;
  // "host" and "host/" both give "host/TLWeb/...", while an empty home address gives a path that
  // starts with "/". back() needs a non-empty string, so empty() is tested first.
  if (url.empty() || url.back() != '/')
    url += '/';
  return url + kSessionCheckPath;
}

std::optional<std::string> ReadCopyDataAddress(const win::CopyDataStruct& data) {
  if (data.lpData == nullptr || data.cbData == 0 || data.cbData % 2 != 0)
    return std::nullopt;
  const auto* bytes = static_cast<const char*>(data.lpData);
  // The length comes from cbData, so the sender's text needs no terminator. Eight bytes holding
  // "ab", a NUL and "c" are read as four units and then cut to "ab".
  std::u16string text = platform::text::utf16_from_le_bytes(std::string_view(bytes, data.cbData));
  if (size_t nul = text.find(u'\0'); nul != std::u16string::npos)
    text.resize(nul);
  // A payload that starts with a NUL is cut to nothing, and counts as no address.
  if (text.empty())
    return std::nullopt;
  return platform::text::utf16_to_utf8(text);
}

bool CMainFrame::OnCopyData(const win::CopyDataStruct& data) {
  // Data of another kind is ignored, not refused: the result is true either way, and window_proc
  // answers 1 without looking at it.
  if (data.dwData != kCopyDataPageAddress)
    return true;
  std::optional<std::string> address = ReadCopyDataAddress(data);
  if (!address)
    return true;
  m_app.m_nWindowShowType = 1;
  m_app.m_strRequestUrl = *address;
  m_app.m_strRequestTitle = kCopyDataPageTitle;
  m_app.OpenPageFrame(m_app.m_strRequestUrl, m_app.m_strRequestTitle);
  return true;
}

win::LResult CMainFrame::OnClientCommand(win::WParam code, win::LParam lparam) {
  // Three tables are asked in turn: the documents' codes, the switch here, then the secondary
  // windows' codes. Only a document command gives the sender an answer of its own; the others end
  // in 0.
  if (win::LResult answer = 0; RunDocumentCommand(code, answer))
    return answer;
  switch (code) {
    case CLCMD_SET_THEME:
      // The colours are read from the application, where they must stand before the message is
      // handled. They are applied before they are saved, so a failed write costs the user a
      // warning and not the new look.
      ApplyThemeColors(m_app.m_clrTitle, m_app.m_clrStatus, m_app.m_clrText);
      if (platform::Result<void> saved = m_app.SaveThemeColors(); !saved.ok())
        ui::app_message_box(saved.error().message, ui::MB_OK | ui::MB_ICONWARNING, hwnd());
      break;
    case CLCMD_IE_CLOSED:
      RunPageCallback(kPageWindowClosedCallback);
      break;
    case CLCMD_OPEN_TAB:
      ui::app_message_box(kSingleDocumentText, ui::MB_OK, hwnd());
      break;
    default:
      // CLCMD_IMPORT_ARC and codes outside the table change nothing.
      (void)RunFrameCommand(code, lparam);
      break;
  }
  return 0;
}

win::LResult CMainFrame::OnPluginNotify(win::WParam code) {
  if (win::LResult result = 0; RunPluginNotice(code, result))
    return result;
  if (code == static_cast<win::WParam>(PLUGIN_NOTIFY_TQ_UPDATED))
    RunPageCallback(kImportFileCallback);
  return 0;
}

void CMainFrame::OnLoginDone() {
  // The plug-ins' registration and the archive's load take a while.
  ui::WaitCursor wait;
  RegisterCadPlugins();
  std::string text = kNotLoggedInText;
  // One copy serves the tests and the text, so the names shown belong to the session that was
  // tested.
  const SessionValues session = m_app.Session();
  // If either value is missing, the pane says that nobody is logged in and no session timer
  // starts; the plug-ins are registered all the same.
  if (!session.m_strLoginName.empty() && !session.m_strSessionKey.empty()) {
    text = platform::text::format(ui::load_string(IDS_LOGGED_IN_USER).c_str(),
                                  session.m_strUserName.c_str(), session.m_strLoginName.c_str());
    m_app.m_bLoggedIn = 1;
    // A damaged archive keeps what was read before the damage; the user is told, and the
    // login goes on.
    platform::Result<void> loaded = m_app.m_MonitoredFiles.LoadMonitoredFilesForLogin();
    if (!loaded.ok())
      ui::app_message_box(loaded.error().message, ui::MB_OK | ui::MB_ICONWARNING, hwnd());
    if (m_app.m_MonitoredFiles.GetModifiedFileCount()) {
      m_app.m_MonitoredFiles.m_bChangeReported = 1;
      // send_message returns only after OnMonitorFileChanged has run, so the pane and a reminder
      // are already up when the session timer starts.
      win::send_message(hwnd(), kMonitorFileChangedMessage, 0, 0);
    }
    win::set_timer(hwnd(), IDT_SESSION_CHECK, kSessionCheckPeriodMs);
  }
  SetUserPaneText(text);
}

void CMainFrame::OnLogout() {
  // The plug-in takes the session key from the file: while the key stands there the
  // session goes on, so the client stays logged in and says why.
  platform::Result<void> cleared =
      platform::profile::write_string(m_app.UserIniPath(), "UserInfo", "SessionKey", "");
  if (!cleared.ok()) {
    ui::app_message_box(kLogoutFailedText, ui::MB_OK | ui::MB_ICONERROR, hwnd());
    return;
  }
  // The timer goes first, so that no later tick starts a new check once the running one has been
  // stopped.
  win::kill_timer(hwnd(), IDT_SESSION_CHECK);
  // A check of the session that ends has nobody to tell.
  m_sessionCheck.Stop();
  // The login name stays. An empty key is enough: window_proc starts no check without one, and
  // OnSessionChecked drops an answer that arrives late.
  m_app.UpdateSession([](SessionValues& session) {
    session.m_strSessionKey.clear();
    session.m_strUserName.clear();
    session.m_strUserId.clear();
  });
  m_app.m_bLoggedIn = 0;
  SetUserPaneText(kNotLoggedInText);
  if (has_status_bar())
    status_bar().stop_animation(kPaneSync);
}

win::LResult CMainFrame::OnMonitorFileChanged() {
  // The count is read afresh at each notice, so the same message also stops the animation once it
  // has fallen to zero.
  if (!m_app.m_MonitoredFiles.GetModifiedFileCount()) {
    if (has_status_bar())
      status_bar().stop_animation(kPaneSync);
    return 0;
  }
  if (has_status_bar())
    status_bar().start_animation(kPaneSync);
  if (m_app.Session().m_bModifyNotifyPopup)
    ShowChangeReminder();
  return 0;
}

win::LResult CMainFrame::OnMonitorArchiveBehind() {
  platform::Result<void> state = m_app.m_MonitoredFiles.MonitoredFileArchiveState();
  if (state.ok())
    return 0;  // caught up meanwhile
  // The retries run while the box waits for its answer.
  win::set_timer(hwnd(), IDT_ARCHIVE_RETRY, kArchiveRetryPeriodMs);
  ui::app_message_box(state.error().message, ui::MB_OK | ui::MB_ICONWARNING, hwnd());
  return 0;
}

void CMainFrame::ShowChangeReminder() {
  // Reminders that have closed are removed here, not at the moment they close. Until the next call
  // the list may hold closed ones, which is why OpenReminderCount counts the open ones instead of
  // taking the size.
  std::erase_if(m_reminders, [](const auto& reminder) { return !reminder->is_open(); });
  auto reminder = std::make_unique<CMSgPopupWindow>();
  // A reminder that cannot be shown is not kept; its object goes at the end of this method.
  if (reminder->Show(m_app.m_hMainWnd).ok())
    m_reminders.push_back(std::move(reminder));
}

int CMainFrame::OpenReminderCount() const {
  return static_cast<int>(std::count_if(m_reminders.begin(), m_reminders.end(),
                                        [](const auto& reminder) { return reminder->is_open(); }));
}

void CMainFrame::OnOptions() {
  bool bClearRequest = false;
  int result = m_app.RunOptions(hwnd(), bClearRequest, true);
  // Both are needed: a cancelled dialog without the clear request, or the request with another
  // result, leaves the client running as it is.
  if (result == ui::IDCANCEL && bClearRequest)
    RestartClient(m_app, kClearSwitch);
}

void CMainFrame::OnOnlineCount() {
  // No pane shows the count yet; a pane with this id would.
  if (!has_status_bar() || !status_bar().find_pane(kPaneOnline))
    return;
  status_bar().set_pane_text(
      kPaneOnline, platform::text::format(kOnlineUsersFormat, m_app.m_nOnlineUsers.get()));
  status_bar().invalidate();
}

void CMainFrame::OnRestore() {
  // Hidden and minimised are separate states and a window can be in both, so each is undone by its
  // own call before the window is brought to the front.
  if (!win::is_window_visible(hwnd()))
    win::show_window(hwnd(), win::SW_SHOW);
  if (win::is_iconic(hwnd()))
    win::show_window(hwnd(), win::SW_RESTORE);
  win::set_foreground_window(hwnd());
}

void CMainFrame::OnOpenOnline() {
  RunPageCallback(kOpenOnlineCallback);
}

void CMainFrame::CheckSession() {
  const SessionValues session = m_app.Session();
  // The key is noted only when Start takes the check. If an earlier one is still running, the
  // noted key must go on naming the session that check asked about.
  if (m_sessionCheck.Start(GetSessionCheckUrl(session.m_strHomeUrl), session.m_strSessionKey,
                           hwnd(), WM_SESSION_CHECKED))
    m_strCheckedSessionKey = session.m_strSessionKey;
}

void CMainFrame::OnSessionChecked(ESessionCheckAnswer answer) {
  const std::string key = m_app.Session().m_strSessionKey;
  // If the user logs out and in again while a check runs, the current key differs from the noted
  // one, and the old session's answer cannot end the new session.
  if (m_bClosing || key.empty() || key != m_strCheckedSessionKey)
    return;
  switch (answer) {
    case ESessionCheckAnswer::kTaken:
      // Stopped before the box opens: the box runs a message loop, in which further ticks would
      // start new checks.
      win::kill_timer(hwnd(), IDT_SESSION_CHECK);
      ui::app_message_box(kSessionTakenText, ui::MB_OK, hwnd());
      RestartClient(m_app, "");
      return;
    case ESessionCheckAnswer::kTimedOut:
      if (m_bSessionTimeoutTold)
        return;
      // Set before the box for the same reason, as a second time-out may arrive while the first is
      // still on the screen.
      m_bSessionTimeoutTold = true;
      ui::app_message_box(kSessionCheckTimedOutText, ui::MB_OK | ui::MB_ICONWARNING, hwnd());
      return;
    case ESessionCheckAnswer::kHeld:
      // Only this answer allows a new warning: time-out, held, time-out warns twice, while
      // time-out, no answer, time-out warns once.
      m_bSessionTimeoutTold = false;
      return;
    case ESessionCheckAnswer::kNoAnswer:
      return;
  }
}
