// CDownloadTransport: the one download loop of the download dialogs (the client's
// CProgressDlg and CProgressHFDlg, the control's CProgressDlg), the transport of an HTTP
// or HTTPS address (a signed object address among them) into one local file, as
// CSyncTransport is the sync dialog's. The dialog shows what the transport reports through
// its CDownloadView and turns each end into its own box.
//
// A download ends when its body is whole, when the server stalls (no byte for the stall
// limit, the Internet layer's receive time-out) or when the view says stop: never for its
// total time, however long a large file over a slow link takes, nor for the time the
// dialog's own boxes (the stop question) keep it waiting.
//
// The user's copy is the old one or the new one whole: the body goes to a hidden file
// beside the target that takes the target's name only once every byte of the announced
// length has come. A stop, a failure or a kill leaves the old file as it was; a hidden file
// a killed download left is removed when the next download of that name starts. A length
// the disk cannot hold is refused before anything is written, and so is a body that runs
// past its length.
//
// Thread: the dialog's; the view is called on it, from inside ReceiveInto.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/net/session.h"

// The body is read in blocks of this size, with the view called after each.
inline constexpr std::size_t kDownloadBlockBytes = 1024;
// The hidden file gathers this much before each write (the blocks are small).
inline constexpr std::size_t kDownloadWriteBufferBytes = 256 * 1024;
// The most taken from the transport at one look: written at once, then told block by block.
inline constexpr std::size_t kDownloadChunkBytes = 1024 * 1024;
// The text of a download the disk has no room for, with the folder.
inline constexpr const char* kDiskFullFormat = "磁盘%s空间不足，无法下载文件！";
// The marks of the error pages some file servers answer with status 200.
inline constexpr const char* kErrorPageMark = "=ERROR";
inline constexpr const char* kSharePointErrorMark = "SharePointError";

// How a download ended, over HTTP here or over FTP (CFtpDownload, whose steps answer in
// the same words): one value per box the dialogs show.
enum class EDownloadEnd {
  kComplete,       // the target holds the whole body (a step of FTP's: it went through)
  kStopped,        // the view said stop; the old copy stays
  kFetchFailed,    // no reply, a status other than 200, no length, a body that broke off,
                   // stalled or ran past its length; over FTP also a data connection from
                   // another host and a copy that could not be started
  kDiskFull,       // the target's disk has no room for the length; nothing was written
  kCreateFailed,   // the target cannot be written or replaced (a folder, a copy another
                   // program holds open without write sharing, a failed write or rename)
  kErrorPage,      // the first block is a file server's error page (FirstBlockText)
  kNoLogon,        // FTP: no server or user, or the server refused the logon
  kRemoteMissing,  // FTP: the server gives no size for the file
};

// What a dialog does while the body comes. Must outlive the ReceiveInto it is given to.
class CDownloadView {
 public:
  virtual ~CDownloadView() = default;
  // After each block is in the hidden file, with the bytes so far: the dialog shows its
  // progress and pumps its thread's messages here (its stop question among them).
  virtual void OnBlockWritten(std::int64_t done) = 0;
  // Asked after each block: true ends the download there.
  virtual bool IsStopped() const = 0;
};

// Free bytes of the file system that holds `folder`; none when it cannot be told.
std::optional<std::int64_t> FreeBytes(const std::filesystem::path& folder);
// False when the file system of `folder` has no more free bytes than `bytes` (the rule
// of every download); true also when the free space cannot be told.
bool HasRoomFor(const std::filesystem::path& folder, std::int64_t bytes);

// True when the first block of a reply holds one of the error pages' marks.
bool IsErrorPage(const std::string& firstBlockText);

class CDownloadTransport {
 public:
  // `agent` is the User-Agent of the requests.
  explicit CDownloadTransport(std::string agent);
  ~CDownloadTransport();
  CDownloadTransport(const CDownloadTransport&) = delete;
  CDownloadTransport& operator=(const CDownloadTransport&) = delete;

  // Sends the GET and waits for the reply's head. True when a 200 reply with a length
  // above 0 came; false (kFetchFailed) otherwise (a 206 among them), Reason() says why.
  bool Open(const std::string& url);
  // The announced length, after a successful Open.
  std::int64_t Length() const { return m_nLength; }

  // Reads the body into `target` (its folder must exist), after Open.
  EDownloadEnd ReceiveInto(const std::filesystem::path& target, CDownloadView& view);

  // The first block, read as ANSI text up to its first zero byte (for the error pages).
  const std::string& FirstBlockText() const { return m_strFirstBlock; }
  // One line on what went wrong, for logs and tests.
  const std::string& Reason() const { return m_strReason; }

 private:
  EDownloadEnd Fail(EDownloadEnd end, std::string reason);

  std::string m_strAgent;
  std::optional<platform::net::Response> m_response;
  std::int64_t m_nLength = 0;
  std::string m_strFirstBlock;
  std::string m_strReason;
};
