// The FTP transport of the download dialogs: the worker that logs on, checks, downloads
// and logs off for each file, and the engine's notices during the transfer.
#include <filesystem>
#include <system_error>

#include "client/download/progress_dlg.h"
#include "client/handoff/pump_messages.h"
#include "client/sysutil/system_utils.h"
#include "platform/fs/attributes.h"
#include "platform/text/format.h"
#include "platform/ui/dialogs/controls_range.h"
#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;
namespace stdfs = std::filesystem;

namespace {

// Blocks between two status texts of an FTP file.
std::int64_t FtpUpdateStep(std::int64_t size) {
  if (size > 1048575)
    return size / 51200;
  return size > 1023 ? 50 : 10;
}

}  // namespace

void CProgressDlg::DownloadFtpFile(const std::string& remote, const std::string& local) {
  m_nFtpBytesDone = 0;
  m_nFtpFileSize = 0;
  m_nFtpTick = -1;
  m_nFtpStep = 10;
  m_strTarget = local;
  SetBarPos(0);
  std::string localPath = local;
  if (RunFtpDownload(remote, localPath) < 0) {
    // A stop the user asked for has ended the dialog already: no second box.
    if (!m_bStoppedByUser)
      Fail(m_strError);
    return;
  }
  if (!m_strModifyTime.empty())
    SetFileTimeFromText(localPath, m_strModifyTime);
  FileDone();
}

int CProgressDlg::RunFtpDownload(const std::string& remote, std::string& local) {
  m_strError.clear();
  if (local.empty())
    local = TempFileWithExtension(RemoteExtension(remote));
  std::error_code ec;
  if (stdfs::exists(local, ec))
    // A copy that stays read-only refuses the replacement, and the download tells that.
    (void)platform::fs::set_read_only(local, false);
  std::string folder = stdfs::path(local).parent_path().string();
  if (!FolderExists(folder)) {
    std::string message;
    if (!EnsureFolderExists(folder, message)) {
      m_strError = LoadFormat(IDS_LOCAL_DRIVE_MISSING, local);
      m_bStopped = true;
      return kFtpNoDrive;
    }
  }
  if (m_server.strServer.empty() || m_server.strUser.empty()) {
    m_strError = LoadFormat(IDS_LOGON_FAILED, m_server.strServer);
    m_bStopped = true;
    return kFtpNoLogon;
  }
  const nsFTP::CLogonData logon =
      nsFTP::CLogonData::Direct(m_server.strServer, static_cast<std::uint16_t>(m_server.nPort),
                                m_server.strUser, m_server.strPassword);
  m_bPassive = UsesPassiveFtp();
  // There is no socket layer to start here, so kFtpNoSockets never comes.
  if (!m_ftp.Login(logon)) {
    m_strError = LoadFormat(IDS_LOGON_FAILED, m_server.strServer);
    m_bStopped = true;
    return kFtpNoLogon;
  }
  int result = kFtpDownloadDone;
  m_ftp.DisableUtf8();
  std::int64_t size = 0;
  // Only a refused SIZE is a missing file: a size of 0 is an empty file to download.
  if (m_ftp.FileSize(remote, size) != 0) {
    m_strError = LoadFormat(IDS_REMOTE_MISSING, remote);
    m_bStopped = true;
    result = kFtpRemoteMissing;
  } else if (!HasRoomFor(folder, size)) {
    m_strError = platform::text::format(kDiskFullFormat, folder.c_str());
    result = kFtpDiskFull;
  } else {
    m_nFtpFileSize = size;
    m_ftp.SetResumeMode(false);
    m_ftp.AttachObserver(this);
    const bool ok = m_ftp.DownloadFile(
        remote, local, nsFTP::CRepresentation(nsFTP::CRepresentation::tImage), m_bPassive);
    m_ftp.DetachObserver(this);
    if (ok) {
      if (auto* bar = item_as<ui::ProgressBar>(IDC_PROGRESS_BAR))
        SetBarPos(static_cast<std::int64_t>(bar->pos()) + size / kBarUnitBytes);
    } else if (!m_ftp.RefusedDataPeer().empty()) {
      m_strError = platform::text::format(kForeignDataPeerFormat, m_ftp.RefusedDataPeer().c_str(),
                                          m_server.strServer.c_str());
      m_bStopped = true;
      result = kFtpFailed;
    } else {
      m_strError = ui::load_string(m_ftp.IsAborted() ? IDS_ABORTED : IDS_DOWNLOAD_FAILED);
      m_bStopped = true;
      result = m_ftp.IsAborted() ? kFtpAborted : kFtpFailed;
    }
  }
  m_ftp.Logout();
  return result;
}

void CProgressDlg::OnPreReceiveFile(const std::string&, const std::string&, std::int64_t size) {
  SetStatus(platform::text::format(kFtpDownloading, m_bstrHeaderName.c_str()));
  m_nFtpTick = -1;
  m_nFtpBytesDone = 0;
  m_nFtpFileSize = size;
  m_nFtpStep = FtpUpdateStep(size);
  SetBarRange(size);
  // A stop seen here takes effect at the first block: an abort before the data command
  // would only send a stray ABOR and let the file run to its end.
  PumpMessages();
}

void CProgressDlg::OnBytesReceived(const std::vector<char>&, long receivedBytes) {
  if (auto* bar = item_as<ui::ProgressBar>(IDC_PROGRESS_BAR))
    SetBarPos(static_cast<std::int64_t>(bar->pos()) + receivedBytes / kBarUnitBytes);
  m_nFtpTick += 1;
  m_nFtpBytesDone += receivedBytes;
  if (m_nFtpTick >= m_nFtpStep) {
    m_nFtpTick = 0;
    SetStatus(ProgressText(m_nFtpBytesDone, m_nFtpFileSize));
  }
  PumpMessages();
  // A stop during the file ends it after this block: the engine sends ABOR and puts
  // the user's old copy back.
  if (m_bStopped)
    m_ftp.Abort();
}

void CProgressDlg::OnBytesSent(const std::vector<char>&, long) {
  PumpMessages();
}

void CProgressDlg::OnPreSendFile(const std::string&, const std::string&, std::int64_t) {
  PumpMessages();
}
