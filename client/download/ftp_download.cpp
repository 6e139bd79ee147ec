#include "client/download/ftp_download.h"

#include <utility>

#include "client/download/progress_resources.h"
#include "platform/text/format.h"
#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;

namespace {

std::string WithValue(int id, const std::string& value) {
  return platform::text::format(ui::load_string(id).c_str(), value.c_str());
}

}  // namespace

CFtpDownload::CFtpDownload(FileServerInfo server, bool passive)
    : m_server(std::move(server)), m_bPassive(passive) {}

CFtpDownload::~CFtpDownload() {
  Logoff();
}

EFtpDownloadResult CFtpDownload::Failed(EFtpDownloadResult result, std::string text) {
  m_strError = std::move(text);
  return result;
}

EFtpDownloadResult CFtpDownload::Logon() {
  m_strError.clear();
  if (m_server.strServer.empty() || m_server.strUser.empty())
    return Failed(kFtpNoLogon, WithValue(IDS_LOGON_FAILED, m_server.strServer));
  const nsFTP::CLogonData logon =
      nsFTP::CLogonData::Direct(m_server.strServer, static_cast<std::uint16_t>(m_server.nPort),
                                m_server.strUser, m_server.strPassword);
  if (!m_ftp.Login(logon))
    return Failed(kFtpNoLogon, WithValue(IDS_LOGON_FAILED, m_server.strServer));
  m_bLoggedOn = true;
  m_ftp.DisableUtf8();
  return kFtpDownloadDone;
}

EFtpDownloadResult CFtpDownload::Check(const std::string& remote, std::int64_t& size) {
  m_strError.clear();
  size = 0;
  // Only a refused (or unreadable) SIZE is a missing file.
  if (m_ftp.FileSize(remote, size) != 0)
    return Failed(kFtpRemoteMissing, WithValue(IDS_REMOTE_MISSING, remote));
  return kFtpDownloadDone;
}

EFtpDownloadResult CFtpDownload::Fetch(const std::string& remote, const std::string& local,
                                       CDownloadView& view) {
  m_strError.clear();
  if (view.IsStopped())
    return Failed(kFtpAborted, ui::load_string(IDS_ABORTED));
  m_nBytesDone = 0;
  m_pView = &view;
  m_ftp.SetResumeMode(false);
  m_ftp.AttachObserver(this);
  const bool ok = m_ftp.DownloadFile(
      remote, local, nsFTP::CRepresentation(nsFTP::CRepresentation::tImage), m_bPassive);
  m_ftp.DetachObserver(this);
  m_pView = nullptr;
  if (ok)
    return kFtpDownloadDone;
  if (!m_ftp.RefusedDataPeer().empty())
    return Failed(kFtpFailed,
                  platform::text::format(kForeignDataPeerFormat, m_ftp.RefusedDataPeer().c_str(),
                                         m_server.strServer.c_str()));
  if (m_ftp.IsAborted())
    return Failed(kFtpAborted, ui::load_string(IDS_ABORTED));
  return Failed(kFtpFailed, ui::load_string(IDS_DOWNLOAD_FAILED));
}

void CFtpDownload::Logoff() {
  if (!m_bLoggedOn)
    return;
  m_bLoggedOn = false;
  m_ftp.Logout();
}

void CFtpDownload::AttachObserver(nsFTP::CFTPClient::CNotification* observer) {
  m_ftp.AttachObserver(observer);
}

void CFtpDownload::DetachObserver(nsFTP::CFTPClient::CNotification* observer) {
  m_ftp.DetachObserver(observer);
}

void CFtpDownload::OnBytesReceived(const std::vector<char>&, long receivedBytes) {
  m_nBytesDone += receivedBytes;
  if (m_pView == nullptr)
    return;
  m_pView->OnBlockWritten(m_nBytesDone);
  // A stop during the file ends it after this block: the engine sends ABOR and puts the
  // user's old copy back.
  if (m_pView->IsStopped())
    m_ftp.Abort();
}
