// Test peers for the transfer tests: a temporary folder, FTP server processes on
// loopback (pyftpdlib with fault options, pure-ftpd) ended by process id, and an
// observer that records what the client reports. Test-only code.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/transfer/ftp_client.h"
#include "platform/fs/test_folder.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"

namespace nsFTP::testing {

// A server gets this long to say on which port it listens.
inline constexpr int kServerStartTimeoutMs = 10000;
// A server that ignores SIGTERM this long is killed.
inline constexpr int kServerStopTimeoutMs = 3000;

// A folder under the system's temp folder, removed with everything in it.
class CTempFolder {
 public:
  const std::filesystem::path& Path() const { return m_folder.path(); }

 private:
  platform::fs::ScratchFolder m_folder{"ftp-test"};
};

// True on CI (CI=true), where every server that scripts/setup installs must start: a
// test fails there instead of skipping.
bool OnCi();

struct CFtpPeer {
  // The server, ended by its id (SIGTERM, then SIGKILL) when the peer goes.
  std::optional<testkit::ChildProcess> process;
  std::uint16_t port = 0;
  std::string user = "tester";
  std::string password = "s3cret";
  // The server's own reply to a wrong password, as it words it.
  std::string passwordRefusal = "530 Authentication failed.";
  CLogonData Logon() const;
};

// pyftpdlib serving `root`; `faults` are options of testdata/ftp_test_server.py.
std::optional<CFtpPeer> StartPyftpdlib(const std::filesystem::path& root,
                                       const std::filesystem::path& workFolder,
                                       const std::vector<std::string>& faults = {});

// pure-ftpd serving `root` (made writable for the virtual user's uid). Needs root;
// `why` says why it could not start.
std::optional<CFtpPeer> StartPureFtpd(const std::filesystem::path& root,
                                      const std::filesystem::path& workFolder, std::string& why);

// Records every notification as one line of text, in order.
class CRecordingObserver : public CFTPClient::CNotification {
 public:
  void OnInternalError(const std::string& error, const std::string& sourceFile,
                       unsigned line) override;
  void OnBeginReceiving() override { m_events.push_back("begin receiving"); }
  void OnEndReceiving(std::int64_t total) override;
  void OnBytesReceived(const std::vector<char>&, long n) override { m_bytesReceived += n; }
  void OnBytesSent(const std::vector<char>&, long n) override { m_bytesSent += n; }
  void OnPreReceiveFile(const std::string& remote, const std::string& local,
                        std::int64_t size) override;
  void OnPreSendFile(const std::string& local, const std::string& remote,
                     std::int64_t size) override;
  void OnPostReceiveFile(const std::string& remote, const std::string& local,
                         std::int64_t size) override;
  void OnPostSendFile(const std::string& local, const std::string& remote,
                      std::int64_t size) override;
  void OnCommandSent(const std::string& command) override { m_commands.push_back(command); }
  void OnResponseReceived(const CReply& reply) override { m_replies.push_back(reply.Value()); }

  std::vector<std::string> m_events;    // errors and file/receive events
  std::vector<std::string> m_errors;    // "<line>: <text>"
  std::vector<std::string> m_commands;  // as the observer saw them
  std::vector<std::string> m_replies;
  std::int64_t m_bytesReceived = 0;
  std::int64_t m_bytesSent = 0;
};

// The commands among `commands` that begin with one of `verbs` ("RNFR", "RNTO", "DELE").
std::vector<std::string> CommandsOf(const std::vector<std::string>& commands,
                                    const std::vector<std::string>& verbs);

// The shared reading of a whole file.
using testkit::ReadFileBytes;
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
// `size` bytes of a pattern that differs from block to block.
std::string PatternBytes(size_t size, unsigned seed);

}  // namespace nsFTP::testing
