// The FTP transport of the sync dialog: log on, find or make the remote folder, see
// whether the file is there, send it in active mode and log off, for each file; the
// engine's block notices move the row's progress.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "client/download/ftp_download.h"
#include "client/download/progress_resources.h"
#include "client/upload/sync_resources.h"
#include "client/upload/sync_transport.h"
#include "platform/text/format.h"
#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;

namespace {

// Blocks of the engine between two progress updates: one per KiB of the file, or one
// per 50 KiB for files of more than 50 KiB.
constexpr std::int64_t kSmallFileStepBytes = 1024;
constexpr std::int64_t kLargeFileStepBytes = 51200;
constexpr std::int64_t kSmallFileMaxSteps = 50;

std::string LoadFormat(int id, const std::string& value) {
  return platform::text::format(ui::load_string(id).c_str(), value.c_str());
}

std::int64_t UpdateThreshold(std::int64_t fileBytes) {
  const std::int64_t threshold = fileBytes / kSmallFileStepBytes;
  return threshold > kSmallFileMaxSteps ? fileBytes / kLargeFileStepBytes : threshold;
}

}  // namespace

bool CSyncTransport::UploadFtp(CUploadRowView& row, UploadItem& item, std::string& error) {
  m_pCurrentRow = &row;
  m_nBytesSent = 0;
  m_nFileSize = item.m_nSize;
  m_nUpdateCounter = 0;
  m_nUpdateThreshold = UpdateThreshold(m_nFileSize);
  const int result = UploadFtpFile(item.m_strRemotePath, item.m_strLocalPath);
  m_pCurrentRow = nullptr;
  error = m_strFtpError;
  if (result < 0)
    return false;
  row.SetProgress(100);
  return true;
}

int CSyncTransport::UploadFtpFile(const std::string& remote, const std::string& local) {
  m_strFtpError.clear();
  std::error_code ec;
  if (!std::filesystem::exists(local, ec)) {
    m_strFtpError = LoadFormat(IDS_LOCAL_FILE_MISSING, local);
    return kFtpUploadNoLocalFile;
  }
  BeginFile(local);
  if (m_server.strServer.empty() || m_server.strUser.empty()) {
    m_strFtpError = LoadFormat(IDS_LOGON_FAILED, m_server.strServer);
    return kFtpUploadNoLogon;
  }
  const nsFTP::CLogonData logon =
      nsFTP::CLogonData::Direct(m_server.strServer, static_cast<std::uint16_t>(m_server.nPort),
                                m_server.strUser, m_server.strPassword);
  // There is no socket layer to start here, so kFtpUploadNoSockets never comes.
  if (m_pCurrentRow)
    m_pCurrentRow->SetStatusText(kConnectingText);
  m_bPassive = false;
  if (!m_ftp.Login(logon)) {
    m_strFtpError = LogonFailedText(m_server.strServer, m_ftp.LogonRefusal());
    return kFtpUploadLogonFailed;
  }
  m_ftp.DisableUtf8();
  const std::size_t slash = remote.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : remote.substr(0, slash + 1);
  m_ftp.AttachObserver(this);

  int result = kFtpUploadNew;
  if (!FolderExists(folder) && m_ftp.MakeDirectory(folder) != 0) {
    m_strFtpError = LoadFormat(IDS_REMOTE_FOLDER_MISSING, folder);
    result = kFtpUploadNoFolder;
  } else {
    std::int64_t size = 0;
    const int existed =
        m_ftp.FileSize(remote, size) == 0 && size > 0 ? kFtpUploadReplaced : kFtpUploadNew;
    const auto keepSent = [&](std::int64_t sentBytes) { return StillAsSent(local, sentBytes); };
    if (m_ftp.UploadFile(local, remote, nsFTP::CRepresentation(nsFTP::CRepresentation::tImage),
                         m_bPassive, keepSent)) {
      result = existed;
    } else if (m_bChanged) {
      m_strFtpError = kChangedWhileSentText;
      result = kFtpUploadChanged;
    } else if (!m_ftp.RefusedDataPeer().empty()) {
      m_strFtpError = platform::text::format(
          kForeignDataPeerFormat, m_ftp.RefusedDataPeer().c_str(), m_server.strServer.c_str());
      result = kFtpUploadFailed;
    } else if (m_ftp.IsAborted()) {
      m_strFtpError = ui::load_string(IDS_ABORTED);
      result = kFtpUploadAborted;
    } else {
      m_strFtpError = ui::load_string(IDS_UPLOAD_NET_FAILED);
      result = kFtpUploadFailed;
    }
  }
  m_ftp.DetachObserver(this);
  m_ftp.Logout();
  return result;
}

void CSyncTransport::AbortFtpTransfer() {
  if (m_ftp.IsTransferringData())
    (void)m_ftp.Abort();  // 0 during a transfer: the send loop ends after its block
}

bool CSyncTransport::FolderExists(const std::string& folder) {
  if (folder.empty())
    return true;  // the working directory
  // Entering the folder tells without its listing, which in a folder of hundreds of
  // thousands of files passes any bound a listing has (and some servers list a missing
  // folder as empty). The working directory goes back to the folder the logon left, so
  // that a path not beginning with "/" still means the same file; a server that does not
  // tell it is taken at the root the logon asked for.
  std::string logonFolder;
  if (m_ftp.PrintWorkingDirectory(logonFolder) != 0)
    logonFolder = "/";
  if (m_ftp.ChangeWorkingDirectory(folder) != 0)
    return false;
  // Fails only with the connection, and the upload then says so.
  (void)m_ftp.ChangeWorkingDirectory(logonFolder);
  return true;
}

void CSyncTransport::OnBytesSent(const std::vector<char>&, long sentBytes) {
  m_nBytesSent += sentBytes;
  if (m_pCurrentRow && m_nUpdateCounter > m_nUpdateThreshold) {
    const std::int64_t percent =
        m_nFileSize > 0 ? std::min<std::int64_t>(100, m_nBytesSent * 100 / m_nFileSize) : 100;
    m_pCurrentRow->SetProgress(static_cast<int>(percent));
    m_nUpdateCounter = 0;
  }
  m_nUpdateCounter += 1;
  // The dialog's buttons and messages are handled here during an FTP transfer; a
  // cancel waits for the file's end.
  Pump();
}
