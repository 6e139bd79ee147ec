// CAtelionApp: the options dialog's fill and write-back, and the settings questions.
#include "client/app/atelion_app.h"
#include "client/app/client_restart.h"
#include "client/app/dialogs/dlg_options.h"
#include "client/app/main_window_codes.h"
#include "client/handoff/cad_plugins.h"
#include "platform/ui/users/message_box.h"
#include "platform/win/messages.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

constexpr const char* kNoWorkFolderText = "尚未设定工作文件夹，是否现在设定？";
constexpr const char* kAddressChangedText = "登录地址发生改变，软件将重新进入！";
constexpr const char* kRestartSwitch = "-clear";
// The path list of AutoCAD's support files, which takes the work folder.
constexpr const char* kAcadSupportPathValue = "ACAD";

// The home address as the dialog shows it: without "http://" or "https://".
std::string WithoutScheme(const std::string& homeUrl) {
  if (homeUrl.find("http://") != std::string::npos)
    return homeUrl.size() > 7 ? homeUrl.substr(7) : std::string();
  if (homeUrl.find("https://") != std::string::npos)
    return homeUrl.size() > 8 ? homeUrl.substr(8) : std::string();
  return homeUrl;
}

}  // namespace

void CAtelionApp::AskToSetWorkFolder() {
  int answer = ui::app_message_box(kNoWorkFolderText, ui::MB_YESNO | ui::MB_ICONQUESTION);
  if (answer == ui::IDYES && m_hMainWnd != win::kNoWindow)
    win::send_message(m_hMainWnd, platform::win::WM_COMMAND, ID_OPTIONS, 0);
}

int CAtelionApp::RunOptions(win::Hwnd hParent, bool& bClearRequest, bool bRestartOnAddressChange) {
  const SessionValues session = Session();
  CDlgOptions dlg(*this, hParent);
  dlg.m_strRevitPath = session.m_strCurRevitPath;
  dlg.m_strCacheDir = m_strCacheDir;
  dlg.m_strWorkFolder = session.m_strWorkPath;
  dlg.m_bModifyNotify = session.m_bModifyNotifyPopup;
  dlg.m_strVersion = "V" + m_strAppVersion;
  dlg.m_bUseSSL = session.m_bUrlUseSSL;
  dlg.m_strLoginUrl = WithoutScheme(session.m_strHomeUrl);
  int result = dlg.do_modal();
  if (result == ui::IDOK) {
    UpdateSession([&dlg](SessionValues& values) {
      values.m_strCurRevitPath = dlg.m_strRevitPath;
      values.m_strWorkPath = dlg.m_strWorkFolder;
    });
    // The watch follows the work folder: the old one is let go before it changes.
    if (!session.m_strSessionKey.empty()) {
      m_MonitoredFiles.StopFolderWatch();
      UpdateWorkFolder();
      m_MonitoredFiles.StartFolderWatch();
    }
    const std::string homeUrl = (dlg.m_bUseSSL ? "https://" : "http://") + dlg.m_strLoginUrl;
    const bool changed = homeUrl != session.m_strHomeUrl;
    UpdateSession([&dlg, &homeUrl](SessionValues& values) {
      values.m_bModifyNotifyPopup = dlg.m_bModifyNotify;
      values.m_bUrlUseSSL = dlg.m_bUseSSL;
      values.m_strHomeUrl = homeUrl;
    });
    // The options hold for this run all the same; the user learns they are not kept.
    platform::Result<void> saved = SaveOptions();
    if (!saved.ok())
      ui::app_message_box(saved.error().message, ui::MB_OK | ui::MB_ICONWARNING, hParent);
    // AutoCAD finds the work folder's files (fonts, references) on its support path.
    if (const std::string folder = Session().m_strWorkFolder; !folder.empty() && m_bLoggedIn != 0)
      AddAcadProfilePath(folder, kAcadSupportPathValue);
    if (changed && bRestartOnAddressChange) {
      ui::app_message_box(kAddressChangedText);
      // The one restart: the new client waits until this one's window (and its browser
      // engine, which uses the cache the new one empties) is gone.
      RestartClient(*this, kRestartSwitch);
    }
  } else {
    bClearRequest = dlg.m_bClearCache;
  }
  return result;
}
