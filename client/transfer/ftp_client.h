// The client's FTP protocol engine: the control connection (commands, replies, logon in
// nine firewall arrangements, single-reply commands) and the data side (listings,
// downloads through a hidden local file renamed onto the copy when whole, uploads through
// remote ".bak"/".tmp" renames, active and passive mode, abort).
//
// Commands go out as UTF-8. Every wait is bounded by the reply time-out, the stall limit
// of every transfer: a file's transfer that keeps moving is never cut off. Socket failures
// never escape: they are reported to the observers (OnInternalError with a source text
// and a line number that the dialogs show) and turn into false or -1.
//
// Thread: one thread, the thread of the dialog that owns the client; observer calls
// arrive on it in the middle of the client's loops. Observers must outlive their
// attachment (an observer's destructor detaches it) and must not attach or detach
// observers from inside a notification.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "client/transfer/blocking_socket.h"
#include "client/transfer/ftp_file_status.h"
#include "client/transfer/ftp_types.h"
#include "client/transfer/observer_pattern.h"
#include "client/transfer/reply_line_buffer.h"
#include "platform/net/stall_limit.h"
#include "platform/thread_check.h"

namespace nsFTP {

// Every wait on the control and data sockets, unless SetReplyTimeout changes it: the stall
// limit of every transfer.
inline constexpr unsigned kDefaultReplyTimeoutSeconds = static_cast<unsigned>(
    std::chrono::duration_cast<std::chrono::seconds>(platform::net::kStallLimitMs).count());
// One buffer carries every block in both directions.
inline constexpr int kTransferBufferBytes = 2048;
// A control receive takes at most this much (one less than the buffer).
inline constexpr int kReplyReceiveBytes = kTransferBufferBytes - 1;
// A command whose UTF-8 form with its terminating NUL needs more goes out as an empty line.
inline constexpr size_t kMaxCommandBytes = 1040;
// A multi-line reply longer than this is cut off and the connection closed.
inline constexpr size_t kMaxReplyBytes = 1 << 20;
// A listing longer than this is far beyond any folder the platform holds: the transfer
// is aborted and the listing fails.
inline constexpr std::int64_t kMaxListingBytes = 32 << 20;
// A listing may take its reply time-out plus its size at this rate, and no longer, as a
// short request of the web API has its whole-request limit. A file's transfer has no such
// deadline: it ends at a stall or a stop, however long a slow link takes.
inline constexpr std::int64_t kMinListingBytesPerSecond = 8 * 1024;
// An upload hands this much to one system call; observers still see blocks of
// kTransferBufferBytes, one notice each.
inline constexpr size_t kSendBatchBytes = 64 * 1024;

// The source text of every error report.
inline constexpr std::string_view kReportSource = "FTP\\FTPClientClass";

// Line numbers of the error reports (the dialogs show them).
enum EReportLine : unsigned {
  kLineOpenControlConnection = 303,
  kLineLogonFailed = 475,
  kLineDownloadLocalFile = 631,
  kLineUploadLocalFile = 770,
  kLineActiveDataConnection = 978,
  kLinePassiveDataConnection = 1038,
  kLineSendData = 1094,
  kLineReceiveData = 1140,
  kLineCommandRefused = 1180,
  kLineSendCommand = 1186,
  kLineReadReply = 1293,
};

// Texts of the reports that do not come from a socket or the file system.
inline constexpr std::string_view kTextLogonFailed = "Logon failed.";
inline constexpr std::string_view kTextControlBytes =
    "Command refused: a name holds CR, LF or NUL.";
// A path with another byte below 0x20 (a tab, an escape): no file on the servers is named so.
inline constexpr std::string_view kTextControlCharacters =
    "Command refused: a name holds a control character.";
inline constexpr std::string_view kTextConnectionClosed = "Connection closed by the server.";
inline constexpr std::string_view kTextReplyTooLong = "Reply too long.";
inline constexpr std::string_view kTextListingTooLong = "Listing too long.";
inline constexpr std::string_view kTextSizeDiffers =
    "The file's length differs from the size the server announced.";
// An active-mode data connection came from another address than the server's.
inline constexpr const char* kTextForeignDataPeerFormat =
    "Data connection from %s refused: only the server %s may connect.";

using TFTPFileStatusShPtr = std::shared_ptr<CFTPFileStatus>;
using TFTPFileStatusShPtrVec = std::vector<TFTPFileStatusShPtr>;

class CFTPClient {
 public:
  class CNotification;

  // The states of the control connection; SetState is the one place that changes it.
  enum class EState {
    kNotConnected,  // control socket closed
    kConnected,     // connected, not (yet) logged on
    kLoggedOn,      // logged on and the working directory was set to "/"
  };

  // Owns `controlSocket`; data sockets come from its NewInstance.
  explicit CFTPClient(std::unique_ptr<nsSocket::IBlockingSocket> controlSocket =
                          std::make_unique<nsSocket::CBlockingSocket>());
  ~CFTPClient();
  CFTPClient(const CFTPClient&) = delete;
  CFTPClient& operator=(const CFTPClient&) = delete;

  // Observers -------------------------------------------------------------------------
  bool AttachObserver(CNotification* observer);  // false when already attached
  bool DetachObserver(CNotification* observer);

  // Settings ----------------------------------------------------------------------------
  void SetReplyTimeout(unsigned seconds) { m_uiTimeout = seconds; }
  unsigned GetReplyTimeout() const { return m_uiTimeout; }
  void SetResumeMode(bool resume) { m_fResumeIfPossible = resume; }
  bool IsAborted() const { return m_fAborted; }
  bool IsConnected() const {
    return m_apSckControlConnection->GetHandle() != nsSocket::kClosedHandle;
  }
  bool IsTransferringData() const { return m_fTransferInProgress; }
  // The address of a data connection that the last data command refused because it did
  // not come from the server; empty when none was refused.
  const std::string& RefusedDataPeer() const { return m_strRefusedDataPeer; }
  EState GetState() const { return m_enState; }
  const CLogonData& GetLastLogonData() const { return m_LastLogonParameters; }
  // The server's reply that ended the last logon that failed at a reply (its greeting, a
  // refused step, or one the sequence has no way on from); empty otherwise. The texts that
  // tell a failed logon show it (CReply::ShownLine).
  const CReply& LogonRefusal() const { return m_LogonRefusal; }

  // Control connection ------------------------------------------------------------------
  bool Login(const CLogonData& logonData);
  int Logout();
  // Writes one command. False when not connected, when the text holds CR, LF or NUL,
  // or when writing failed. `isSecret` keeps the argument out of OnCommandSent.
  bool SendCommand(std::string_view command, bool isSecret = false);
  // Reads one (possibly multi-line) reply; true when its code is valid. The reply time-out
  // is a deadline for the whole reply, however it arrives.
  bool ReadReply(CReply& reply);
  void ReportError(std::string_view error, std::string_view sourceFile, unsigned line) const;

  // Single-reply commands: 0 for a 2xx reply, 1 for 4xx/5xx, -1 otherwise or without one.
  // A path or name holding a byte below 0x20 is refused before any command (-1, false).
  int ChangeWorkingDirectory(std::string_view directory);
  // PWD: the working directory as the 257 reply quotes it ("" inside it is one quote).
  // A positive reply without a quoted name is no answer: -1, with `directory` empty.
  int PrintWorkingDirectory(std::string& directory);
  int MakeDirectory(std::string_view directory);
  int Delete(std::string_view file);
  int DisableUtf8();
  // SIZE, after TYPE I when the current type is another: servers refuse SIZE in ASCII
  // mode. `size` is the number after the reply's first four characters. A positive reply
  // whose text is no number ("213 -5") is no answer: -1, with `size` 0.
  int FileSize(std::string_view path, std::int64_t& size);
  int Restart(std::int64_t offset);  // 0 for a 3xx reply
  int SetRepresentationType(const CRepresentation& representation);
  int RequestPassive(std::uint32_t& address, std::uint16_t& port);
  int SendPort(std::string_view dottedAddress, std::uint16_t port);
  int Rename(std::string_view from, std::string_view to);
  // Outside a transfer sends ABOR; during one only asks the transfer loop to stop.
  int Abort();

  // Data side ---------------------------------------------------------------------------
  bool List(std::string_view path, TFTPFileStatusShPtrVec& entries, bool passive);
  bool DownloadFile(std::string_view remoteFile, const std::string& localFile,
                    const CRepresentation& representation, bool passive);
  // Asked once the file's bytes have all gone to the temporary name, with their count,
  // before they take the remote name: false deletes them, and the upload fails with the
  // remote name as it was (the sender's file changed while it went, say).
  using CSentCheck = std::function<bool(std::int64_t sentBytes)>;
  bool UploadFile(const std::string& localFile, std::string_view remoteFile,
                  const CRepresentation& representation, bool passive,
                  const CSentCheck& keepSent = {});
  // Without a known size the transfer has no bound but the wait per block.
  bool ExecuteDataCommand(DataCommand command, std::string_view path,
                          const CRepresentation& representation, bool passive, std::int64_t offset,
                          ITransferNotification& transfer);

  // "LIST", "RETR x", ...
  static std::string BuildDataCommand(DataCommand command, std::string_view path);
  // The address and port of a PASV reply: "(h1,h2,h3,h4,p1,p2)".
  static bool ParsePassiveReply(std::string_view reply, std::uint32_t& address,
                                std::uint16_t& port);
  // CR, LF or NUL: what would end a command line early.
  static bool HasControlBytes(std::string_view text);
  // Any byte below 0x20.
  static bool HasControlCharacters(std::string_view text);

 private:
  void SetState(EState state);
  bool OpenControlConnection(const std::string& host, std::uint16_t port);
  void CloseControlConnection();
  bool ReadReplyLine(std::string& line, nsSocket::Deadline deadline);
  int SimpleCommand(std::string_view command);
  static int ReplyClass(const CReply& reply);
  bool IsRepresentation(const CRepresentation& representation) const;
  // Reports and answers true when a name holds a byte below 0x20.
  bool RefuseControlBytes(std::initializer_list<std::string_view> names) const;

  bool OpenPassiveDataConnection(nsSocket::IBlockingSocket& data, DataCommand command,
                                 std::string_view path, std::int64_t offset);
  bool OpenActiveDataConnection(nsSocket::IBlockingSocket& data, DataCommand command,
                                std::string_view path, std::int64_t offset);
  bool SendDataCommand(DataCommand command, std::string_view path, std::int64_t offset);
  // The bounds of one transfer: no more than `maxBytes` coming in (more is reported with
  // `overflowText`), and, for a listing, done by `deadline`.
  struct CTransferBudget {
    std::int64_t maxBytes = INT64_MAX;
    nsSocket::Deadline deadline = nsSocket::kNoDeadline;
    std::string_view overflowText;
  };
  // The budget of a listing of at most `expectedBytes`: the reply time-out plus that many
  // bytes at kMinListingBytesPerSecond.
  CTransferBudget ListingBudget(std::int64_t expectedBytes, std::string_view overflowText) const;
  // The budget of a file's transfer: no more than its `expectedBytes`, and no deadline.
  static CTransferBudget FileBudget(std::int64_t expectedBytes, std::string_view overflowText);
  bool RunDataCommand(DataCommand command, std::string_view path,
                      const CRepresentation& representation, bool passive, std::int64_t offset,
                      ITransferNotification& transfer, const CTransferBudget& budget);
  // How a transfer loop ended.
  enum class ETransferEnd {
    kComplete,  // all bytes moved; the final reply is still to be read
    kStopped,   // stopped and aborted; ABOR's replies have been read
    kBroken,    // the data connection failed; the server's final reply is still to come
  };
  ETransferEnd ReceiveData(nsSocket::IBlockingSocket& data, ITransferNotification& sink,
                           const CTransferBudget& budget);
  ETransferEnd SendData(nsSocket::IBlockingSocket& data, ITransferNotification& source,
                        const CTransferBudget& budget);
  // The data connection failed with `error`: reported at `line`, the connection closed.
  ETransferEnd DataConnectionBroken(nsSocket::IBlockingSocket& data, std::string_view error,
                                    unsigned line);
  // A loop that ended with the connection whole: a failure (reported with its text at
  // `line`) or an abort stops the transfer.
  ETransferEnd EndTransferLoop(nsSocket::IBlockingSocket& data,
                               const std::optional<std::string>& failure, unsigned line);
  void AbortRunningTransfer(nsSocket::IBlockingSocket& data);
  bool UploadSwap(std::string_view remote, bool remoteExisted);
  // An upload cut between the two renames of its swap (a kill, a dropped connection)
  // leaves nothing under the name on a server that will not rename onto a file: the old
  // file as remote + ".tmp", the new one, whole, as remote + ".bak". RepairCutSwap puts
  // the new file back under a name the server says is missing, or the old one when the
  // new is not there; UploadFile does it first.
  enum class ECutRepair {
    kNothingCut,  // no old file aside: the name is simply new
    kRepaired,    // a file is back under the name
    kFailed,      // a cut swap's files are there, and neither could take the name
  };
  ECutRepair RepairCutSwap(std::string_view remote);

  template <class F>
  void Notify(F&& f) const;

  bool m_fAborted = false;
  unsigned m_uiTimeout = kDefaultReplyTimeoutSeconds;
  unsigned m_uiReceivePauseMs = 0;  // sleep after each control receive; nothing changes it
  std::vector<char> m_vBuffer = std::vector<char>(kTransferBufferBytes, 0);
  std::vector<char> m_vSendBatch;  // an upload's blocks on their way to one system call
  CReplyLineBuffer m_qResponseBuffer;
  std::optional<CRepresentation> m_apCurrentRepresentation;  // none: the server's default, A N
  std::unique_ptr<nsSocket::IBlockingSocket> m_apSckControlConnection;
  sockaddr_in m_ControlPeer{};       // where the control connection goes; PASV data goes there too
  std::string m_strRefusedDataPeer;  // see RefusedDataPeer
  bool m_fTransferInProgress = false;
  bool m_fAbortTransfer = false;
  bool m_fResumeIfPossible = true;
  std::set<CNotification*> m_setObserver;  // ordered by address; not owned
  CLogonData m_LastLogonParameters;
  CReply m_LogonRefusal;
  EState m_enState = EState::kNotConnected;
  // The thread that made the client; the entry points check that they run on it.
  platform::ThreadChecker m_OwningThread;
};

// Receives the client's progress and errors. Every operation has an empty default.
// Block counts are per block, never cumulative. Destroying an observer detaches it
// from every client it is attached to.
class CFTPClient::CNotification : public nsHelper::CObserverPatternBase<CFTPClient> {
 public:
  CNotification() = default;
  virtual ~CNotification();

  virtual void OnInternalError(const std::string& /*error*/, const std::string& /*sourceFile*/,
                               unsigned /*line*/) {}
  virtual void OnBeginReceiving() {}
  virtual void OnEndReceiving(std::int64_t /*totalBytes*/) {}
  virtual void OnBytesReceived(const std::vector<char>& /*buffer*/, long /*receivedBytes*/) {}
  virtual void OnBytesSent(const std::vector<char>& /*buffer*/, long /*sentBytes*/) {}
  virtual void OnPreReceiveFile(const std::string& /*remote*/, const std::string& /*local*/,
                                std::int64_t /*size*/) {}
  virtual void OnPreSendFile(const std::string& /*local*/, const std::string& /*remote*/,
                             std::int64_t /*size*/) {}
  virtual void OnPostReceiveFile(const std::string& /*remote*/, const std::string& /*local*/,
                                 std::int64_t /*size*/) {}
  virtual void OnPostSendFile(const std::string& /*local*/, const std::string& /*remote*/,
                              std::int64_t /*size*/) {}
  virtual void OnCommandSent(const std::string& /*command*/) {}
  virtual void OnResponseReceived(const CReply& /*reply*/) {}
};

template <class F>
void CFTPClient::Notify(F&& f) const {
  for (CNotification* observer : m_setObserver)
    f(*observer);
}

}  // namespace nsFTP
