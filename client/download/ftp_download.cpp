/*
 * Walks one file through a single engine session, in the order Logon, Check, Fetch, Logoff. Logon,
 * Check and Fetch clear the previous error text first and fail through Failed, which pairs the
 * result with the text for the user. During Fetch the object observes the engine: OnBytesReceived
 * and OnInternalError collect the byte count and the local-file failure, which choose the text
 * once DownloadFile has returned.
 */
#include "client/download/ftp_download.h"

#include <filesystem>
#include <utility>

#include "client/download/progress_resources.h"
#include "platform/fs/file.h"
#include "platform/text/format.h"
#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;

namespace {

std::string WithValue(int id, const std::string& value) {
  return platform::text::format(ui::load_string(id).c_str(), value.c_str());
}

}  // namespace

std::string LogonFailedText(const std::string& server, const nsFTP::CReply& refusal) {
  std::string text = WithValue(IDS_LOGON_FAILED, server);
  if (const std::string reply = refusal.ShownLine(); !reply.empty())
    text += "\n" + reply;
  return text;
}

CFtpDownload::CFtpDownload(FileServerInfo server, bool passive)
    : m_server(std::move(server)), m_bPassive(passive) {}

CFtpDownload::~CFtpDownload() {
  Logoff();
}

EDownloadEnd CFtpDownload::Failed(EDownloadEnd end, std::string text) {
  m_strError = std::move(text);
  return end;
}

EDownloadEnd CFtpDownload::Logon() {
  m_strError.clear();
  // Without a server or a user the engine is not called, so the text has no reply line.
  if (m_server.strServer.empty() || m_server.strUser.empty())
    return Failed(EDownloadEnd::kNoLogon, WithValue(IDS_LOGON_FAILED, m_server.strServer));
  const nsFTP::CLogonData logon =
      nsFTP::CLogonData::Direct(m_server.strServer, static_cast<std::uint16_t>(m_server.nPort),
                                m_server.strUser, m_server.strPassword);
  if (!m_ftp.Login(logon))
    return Failed(EDownloadEnd::kNoLogon,
                  LogonFailedText(m_server.strServer, m_ftp.LogonRefusal()));
  // Set only after a successful Login, so Logoff ends only a session that was opened.
  m_bLoggedOn = true;
  m_ftp.DisableUtf8();
  return EDownloadEnd::kComplete;
}

EDownloadEnd CFtpDownload::Check(const std::string& remote, std::int64_t& size) {
  m_strError.clear();
  // Zeroed first, so that a caller who checks several files with one variable does not keep the
  // size of the file before.
  size = 0;
  // Only a refused (or unreadable) SIZE is a missing file.
  if (m_ftp.FileSize(remote, size) != 0)
    return Failed(EDownloadEnd::kRemoteMissing, WithValue(IDS_REMOTE_MISSING, remote));
  return EDownloadEnd::kComplete;
}

EDownloadEnd CFtpDownload::Fetch(const std::string& remote, const std::string& local,
                                 CDownloadView& view) {
  m_strError.clear();
  if (view.IsStopped())
    return Failed(EDownloadEnd::kStopped, ui::load_string(IDS_ABORTED));
  // Left over from an earlier fetch, a count above 0 would make OnInternalError overlook that this
  // copy could not be started.
  m_nBytesDone = 0;
  m_bLocalFileFailed = false;
  m_pView = &view;
  m_ftp.SetResumeMode(false);
  m_ftp.AttachObserver(this);
  const bool ok = m_ftp.DownloadFile(
      remote, local, nsFTP::CRepresentation(nsFTP::CRepresentation::tImage), m_bPassive);
  m_ftp.DetachObserver(this);
  m_pView = nullptr;
  if (ok)
    return EDownloadEnd::kComplete;
  // The causes are asked from the particular to the general: a foreign data peer, a stop, a folder
  // that takes no file, and last the broken-off transfer.
  if (!m_ftp.RefusedDataPeer().empty())
    return Failed(EDownloadEnd::kFetchFailed,
                  platform::text::format(kForeignDataPeerFormat, m_ftp.RefusedDataPeer().c_str(),
                                         m_server.strServer.c_str()));
  if (m_ftp.IsAborted())
    return Failed(EDownloadEnd::kStopped, ui::load_string(IDS_ABORTED));
  if (m_bLocalFileFailed && LocalFileCannotBeMade(local))
    return Failed(EDownloadEnd::kFetchFailed, WithValue(IDS_CREATE_FAILED, local));
  return Failed(EDownloadEnd::kFetchFailed, ui::load_string(IDS_DOWNLOAD_FAILED));
}

bool CFtpDownload::LocalFileCannotBeMade(const std::string& local) {
  // The link itself is looked at, not its target, so a dangling link counts as present. A status
  // that cannot be read counts as absent.
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(local, ec)))
    return true;
  // A copy nobody holds was not what stopped the download: the folder took no file.
  return platform::fs::open_file(local, platform::fs::DELETE, platform::fs::kShareAll,
                                 platform::fs::Disposition::kOpenExisting)
      .ok();
}

void CFtpDownload::OnInternalError(const std::string&, const std::string&, unsigned line) {
  // Before the first byte: the copy could not be started (a write that fails later, on a
  // full disk say, is a broken-off transfer).
  if (line == nsFTP::kLineDownloadLocalFile && m_nBytesDone == 0)
    m_bLocalFileFailed = true;
}

void CFtpDownload::Logoff() {
  if (!m_bLoggedOn)
    return;
  // Lowered before Logout, so the destructor does nothing after an explicit Logoff.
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
  // The view gets the running total, not the block's size: two blocks of 4096 report 4096, then
  // 8192.
  m_nBytesDone += receivedBytes;
  if (m_pView == nullptr)
    return;
  m_pView->OnBlockWritten(m_nBytesDone);
  // A stop during the file ends it after this block: the engine sends ABOR and puts the
  // user's old copy back.
  if (m_pView->IsStopped())
    m_ftp.Abort();
}
