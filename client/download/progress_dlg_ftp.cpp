// The FTP side of the download dialogs: the local checks around CFtpDownload's steps and
// the texts they end with.
#include <filesystem>
#include <system_error>

#include "client/download/ftp_download.h"
#include "client/download/progress_dlg.h"
#include "client/handoff/pump_messages.h"
#include "client/sysutil/system_utils.h"
#include "platform/fs/attributes.h"
#include "platform/text/format.h"

namespace stdfs = std::filesystem;

void CProgressDlg::DownloadFtpFile(const std::string& remote, std::string local) {
  SetBarPos(0);
  if (local.empty())
    local = TempFileWithExtension(RemoteExtension(remote));
  std::error_code ec;
  if (stdfs::exists(local, ec))
    // A copy that stays read-only refuses the replacement, and the download tells that.
    (void)platform::fs::set_read_only(local, false);
  if (std::optional<std::string> failure = FetchOverFtp(remote, local)) {
    Fail(*failure);
    return;
  }
  if (ended())
    return;  // a stop the user asked for has ended the dialog already: no second box
  if (!m_strModifyTime.empty())
    SetFileTimeFromText(local, m_strModifyTime);
  FileDone();
}

std::optional<std::string> CProgressDlg::FetchOverFtp(const std::string& remote,
                                                      const std::string& local) {
  std::string folder = stdfs::path(local).parent_path().string();
  if (!FolderExists(folder)) {
    std::string message;
    if (!EnsureFolderExists(folder, message))
      return LoadFormat(IDS_LOCAL_DRIVE_MISSING, local);
  }
  CFtpDownload ftp(m_server, m_options.bPassiveFtp);
  std::int64_t size = 0;
  if (ftp.Logon() != EDownloadEnd::kComplete ||
      ftp.Check(remote, size) != EDownloadEnd::kComplete) {
    ftp.Logoff();
    return ftp.Error();
  }
  if (!HasRoomFor(folder, size)) {
    ftp.Logoff();
    return platform::text::format(kDiskFullFormat, folder.c_str());
  }
  SetStatus(platform::text::format(kFtpDownloading, m_bstrHeaderName.c_str()));
  BeginBody(size);
  // A stop seen here ends the file before its data command.
  PumpMessages();
  const EDownloadEnd fetched = ended() ? EDownloadEnd::kStopped : ftp.Fetch(remote, local, *this);
  m_pBar = nullptr;
  ftp.Logoff();
  if (fetched != EDownloadEnd::kComplete)
    return m_bStoppedByUser ? std::nullopt : std::optional<std::string>(ftp.Error());
  SetBarPos(size / kBarUnitBytes);
  return std::nullopt;
}
