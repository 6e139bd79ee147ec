// The two upload transports of the sync dialog: a multipart upload to an object-storage
// bucket (transfer type 2) and an FTP upload (every other type), one file at a time on
// the dialog's thread. Each updates its row's progress and status cells while it runs,
// pumps the thread's messages between parts or blocks, and returns success, or failure
// with the text the row shows in red.
//
// A cancel is honoured between object-storage parts (the upload is left unfinished on
// the server, so no object appears); an FTP file runs to its end, and the engine keeps
// the server's old file whole until the new one has arrived.
//
// What goes up is the file as it was when its upload began (its stamp: size, last-write
// time, file id). Once the last byte is sent the file must still be that, and every byte
// of it sent; else nothing takes the remote name (the FTP data is deleted, the multipart
// upload is not completed) and the upload fails with kChangedWhileSentText. The object a
// completion makes consists of the parts and ETags sent, and the store's listing of them
// must agree.
//
// Thread: the sync dialog's (UI) thread; the object-storage HTTP layer must have been
// started around the run (platform::objstore::http_io_initialize).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/transfer/file_server_info.h"
#include "client/transfer/ftp_client.h"
#include "client/upload/upload_item.h"
#include "platform/fs/file_info.h"
#include "platform/objstore/multipart.h"
#include "platform/objstore/pool.h"

// What a transport shows of its file: the row's progress cell (0 to 100) and its
// status cell. Must outlive the upload it is handed to.
class CUploadRowView {
 public:
  virtual ~CUploadRowView() = default;
  virtual void SetProgress(int percent) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
};

// Files of this many bytes or more go in bigger parts: each step adds one part unit.
inline constexpr std::int64_t kPartStepBytes = 61'440'000;
// The object key and the local path, in UTF-8 with a terminating zero, must fit here.
inline constexpr std::size_t kUploadPathBufferBytes = 520;

// UploadFtpFile's results: 1 the remote file did not exist or was empty, 2 it existed.
enum EFtpUploadResult : int {
  kFtpUploadNew = 1,
  kFtpUploadReplaced = 2,
  kFtpUploadNoLogon = -1,      // no server or user (617)
  kFtpUploadNoSockets = -2,    // the socket layer did not start (616)
  kFtpUploadNoFolder = -3,     // the remote folder can be neither listed nor made (682)
  kFtpUploadNoLocalFile = -4,  // the local file is missing (681)
  kFtpUploadLogonFailed = -7,  // the logon failed (617)
  kFtpUploadAborted = -9,      // the client aborted the transfer (680)
  kFtpUploadFailed = -10,      // the upload failed (625)
  kFtpUploadChanged = -11,     // the local file changed while it was sent
};

// Texts that are not in the string table.
inline constexpr const char* kUploadingText = "正在上传...";
inline constexpr const char* kConnectingText = "正在连接...";
inline constexpr const char* kSyncCancelledText = "同步被取消或终止";
inline constexpr const char* kOssConnectFailedFormat = "连接服务失败：[%s]";
inline constexpr const char* kOssPartFailedFormat = "上传数据失败：[%s]";
inline constexpr const char* kPathTooLongFormat = "文件路径过长：[%s]";
inline constexpr const char* kChangedWhileSentText = "上传期间文件被修改，未提交";
// The part's number; the store's code and message.
inline constexpr const char* kOssNoETagFormat = "上传数据失败：[第%d片没有ETag]";
inline constexpr const char* kOssPartsDisagreeFormat = "存储服务列出的分片与上传的不符：第%s片";
inline constexpr const char* kOssListingEndlessText = "存储服务的分片列表没有结尾";
inline constexpr const char* kOssCompleteFailedFormat = "合并分片失败：[%s] %s";

// A listing of a multipart upload is read in at most this many pages: the part numbers of
// one upload (at most 10,000) fill no more.
inline constexpr int kMaxPartListingPages = 10;

// The part size of a file of `fileBytes`: `partUnitKiB` KiB for each started 61,440,000
// bytes, so no file needs more than about 300 parts.
std::int64_t UploadPartBytes(std::int64_t fileBytes, int partUnitKiB);

class CSyncTransport : public nsFTP::CFTPClient::CNotification {
 public:
  CSyncTransport() = default;
  ~CSyncTransport() override;
  CSyncTransport(const CSyncTransport&) = delete;
  CSyncTransport& operator=(const CSyncTransport&) = delete;

  // The store of the whole run (the object-storage endpoint, bucket, key id and secret,
  // or the FTP server, port, user and password) and the object-storage part unit in KiB.
  void SetTransportServer(const FileServerInfo& server, int uploadPartUnitKiB);

  const FileServerInfo& Server() const { return m_server; }

  bool UploadObjectStorage(CUploadRowView& row, UploadItem& item, std::string& error);
  bool UploadFtp(CUploadRowView& row, UploadItem& item, std::string& error);
  int UploadFtpFile(const std::string& remote, const std::string& local);

  // Ends the FTP file being sent after its block (the engine deletes what reached the
  // server, and the remote name keeps what it had); nothing outside a transfer.
  void AbortFtpTransfer();

  // The file as the last upload sent it (taken as its bytes began; after a success the
  // file is still that, so its size is the size sent); none when it could not be looked at.
  const std::optional<platform::fs::FileStamp>& SentStamp() const { return m_sent; }
  // Whether the last upload failed because its file changed while it was sent.
  bool ChangedWhileSent() const { return m_bChanged; }

  // Set by the dialog's cancel; read between object-storage parts.
  bool m_bCancel = false;

 protected:
  // Keeps the dialog alive between parts and blocks: the dialog's buttons and messages
  // are handled here.
  virtual void Pump();

  // FTP observer: every block sent moves the progress, throttled, and pumps.
  void OnBytesSent(const std::vector<char>& buffer, long sentBytes) override;

  FileServerInfo m_server;
  int m_nUploadPartUnit = 200;
  bool m_bPassive = false;
  nsFTP::CFTPClient m_ftp;

 private:
  // True when the folder exists on the server.
  bool FolderExists(const std::string& folder);
  // A file's upload begins: its stamp is what is sent.
  void BeginFile(const std::string& local);
  // After the last byte: true when the file is still as it began and `sentBytes` are all of
  // it; else the upload is one of a changed file.
  bool StillAsSent(const std::string& local, std::int64_t sentBytes);
  // The store's listing of the upload, every page of it, agrees with the parts sent; else
  // the error says where it does not.
  bool ListingAgrees(platform::objstore::Pool& pool,
                     const platform::objstore::RequestOptions& options, const std::string& key,
                     std::string_view uploadId,
                     const std::vector<platform::objstore::CompletePartContent>& sent,
                     std::string& error);

  CUploadRowView* m_pCurrentRow = nullptr;  // the file being sent over FTP; not owned
  std::int64_t m_nFileSize = 0;
  std::int64_t m_nBytesSent = 0;
  std::int64_t m_nUpdateCounter = 0;
  std::int64_t m_nUpdateThreshold = 0;
  std::string m_strFtpError;
  std::optional<platform::fs::FileStamp> m_sent;
  bool m_bChanged = false;
};
