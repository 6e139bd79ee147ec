// CFtpDownload: one file fetched from an FTP file server with the client's engine, in the
// steps the download dialogs take: log on, check the file's size, fetch it, log off. The
// engine writes into a hidden file beside the target that takes the target's name only
// when the whole file has come, so a refused, cut or stopped transfer keeps the user's old
// copy. What comes is reported through the view the HTTP loop reports to (CDownloadView):
// the bytes so far after each block, and a stop asked after each, which aborts the
// transfer there.
//
// Each step answers how it ended in the downloads' one vocabulary (EDownloadEnd); a failed
// step leaves the box's text in Error(); the session logs off at the end however it went.
//
// Thread: the one that makes it (the dialog's); the view is called on it, from inside Fetch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/transfer/file_server_info.h"
#include "client/transfer/ftp_client.h"
#include "common/download/download_transport.h"

// The text that tells a failed logon to `server`: the download's own words, then, on a
// line of its own, the reply with which the server refused where there was one (a row that
// shows one line shows it after a space).
std::string LogonFailedText(const std::string& server, const nsFTP::CReply& refusal);

class CFtpDownload final : private nsFTP::CFTPClient::CNotification {
 public:
  // `passive` chooses the data connection's mode (active when false).
  CFtpDownload(FileServerInfo server, bool passive);
  ~CFtpDownload() override;
  CFtpDownload(const CFtpDownload&) = delete;
  CFtpDownload& operator=(const CFtpDownload&) = delete;

  // Logs on with the server's user (kComplete); kNoLogon when there is no server or user,
  // or the server refuses (Error() then gives its reply, LogonFailedText).
  [[nodiscard]] EDownloadEnd Logon();
  // The remote file's size (kComplete); kRemoteMissing when the server gives none (a size
  // of 0 is an empty file, which is fetched).
  [[nodiscard]] EDownloadEnd Check(const std::string& remote, std::int64_t& size);
  // Fetches `remote` into `local` (its folder must exist), the view told after each block.
  // kStopped when the view said stop; kFetchFailed when the transfer broke off, its data
  // came from another host than the server, or no file could be made in the folder (the
  // box names it; a copy another program holds is told as the broken-off transfer is).
  [[nodiscard]] EDownloadEnd Fetch(const std::string& remote, const std::string& local,
                                   CDownloadView& view);
  // Ends the session (also done by the destructor); nothing when not logged on.
  void Logoff();

  // The text of the last failed step, for the user's box.
  const std::string& Error() const { return m_strError; }

  // Lets a test or a log see the engine's commands and replies; `observer` must stay
  // attached no longer than this download lives.
  void AttachObserver(nsFTP::CFTPClient::CNotification* observer);
  void DetachObserver(nsFTP::CFTPClient::CNotification* observer);

 private:
  EDownloadEnd Failed(EDownloadEnd end, std::string text);
  void OnBytesReceived(const std::vector<char>& buffer, long receivedBytes) override;
  void OnInternalError(const std::string& error, const std::string& sourceFile,
                       unsigned line) override;
  // After a fetch failed on the local file: whether no file could be made beside `local`,
  // as opposed to the copy being held by another program.
  static bool LocalFileCannotBeMade(const std::string& local);

  FileServerInfo m_server;
  bool m_bPassive = false;
  bool m_bLoggedOn = false;
  std::string m_strError;
  CDownloadView* m_pView = nullptr;  // during Fetch only; not owned
  std::int64_t m_nBytesDone = 0;
  bool m_bLocalFileFailed = false;  // during Fetch: the copy could not be started
  nsFTP::CFTPClient m_ftp;          // last: logs off before the rest goes
};
