// CMainFrame: the update of the client (32882). The installer is downloaded into the
// temporary folder and started only once its signature holds; then, once it runs, the
// window closes so that the installer can replace the program.
#include <filesystem>
#include <system_error>

#include "client/app/atelion_app.h"
#include "client/app/dialogs/dlg_update.h"
#include "client/app/shell_open.h"
#include "client/download/progress_hf_dlg.h"
#include "client/mainframe/installer_signature.h"
#include "client/mainframe/main_frame.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "platform/net/url.h"
#include "platform/shell/shell.h"
#include "platform/ui/users/message_box.h"
#include "platform/win/messages.h"

namespace ui = platform::ui;
namespace win = platform::win;
using namespace mainframe;

namespace {

constexpr const char* kPlatformX64 = "x64";
constexpr const char* kInstallerStartFailedFormat = "无法启动安装程序[%s]：%s";

}  // namespace

void CMainFrame::OnUpdateApp() {
  const SessionValues session = m_app.Session();
  CDlgUpdate dlg(hwnd());
  dlg.m_strRemark = UpdateRemarkText(session.m_strUpdateRemark);
  if (dlg.do_modal() != ui::IDOK)
    return;
  // Nothing could prove where an installer came from: none is fetched.
  if (m_strUpdatePublicKey.empty()) {
    ui::app_message_box(kUpdateNoKeyText, ui::MB_OK | ui::MB_ICONERROR, hwnd());
    return;
  }
  const std::string& url = m_app.m_strClientPlatform == kPlatformX64 ? session.m_strInstallerUrlX64
                                                                     : session.m_strInstallerUrl;
  CProgressHFDlg progress(hwnd());
  progress.SetServer(HttpAddressServer());
  std::string local;
  // The dialog has told the user why a download failed.
  if (progress.DownloadUrl(url, local) != 1)
    return;
  platform::Result<void> checked =
      CheckInstallerSignature(url, local, m_strUpdatePublicKey, m_app.m_strAppName);
  if (!checked.ok()) {
    // What did not prove where it came from is not left for anyone to start.
    std::error_code ignored;
    std::filesystem::remove(local, ignored);
    ui::app_message_box(kUpdateNotSignedText, ui::MB_OK | ui::MB_ICONERROR, hwnd());
    return;
  }
  // The client closes for an installer that runs; one that cannot start is told, and the
  // client stays.
  if (!ShellOpenOrTell({"open", local, "", "", platform::shell::kShowNormal}, hwnd(),
                       kInstallerStartFailedFormat))
    return;
  // A window gone meanwhile has no use for the message.
  (void)win::post_message(hwnd(), win::WM_CLOSE, 0, 0);
}
