// The sync dialog's FTP transport against pyftpdlib and pure-ftpd: the remote folder
// found, made or missing, the result for a new and an existing file, the failures of
// the table and the throttled progress; against pyftpdlib showing a folder too large to
// list and a third host on the data port.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "client/transfer/testing/transfer_fixture.h"
#include "client/upload/sync_resources.h"
#include "client/upload/sync_transport.h"
#include "client/upload/testing/recording_row.h"

namespace {

using upload::testing::CRecordingRow;
namespace stdfs = std::filesystem;
using nsFTP::testing::CTransferFixture;
using nsFTP::testing::EServer;
using nsFTP::testing::PatternBytes;
using nsFTP::testing::WriteFileBytes;

// The third host has its connection closed at once, and says so well within this.
constexpr auto kThirdHostLogTimeout = std::chrono::seconds(10);

class CQuietTransport : public CSyncTransport {
 protected:
  void Pump() override {}
};

// The commands the transport sends once it has logged on (it observes its client from then).
class CCommandTranscript : public CQuietTransport {
 public:
  std::vector<std::string> m_commands;

 protected:
  void OnCommandSent(const std::string& command) override { m_commands.push_back(command); }
};

class SyncTransportFtpTest : public ::testing::TestWithParam<EServer> {
 public:
  void SetUp() override {
    RegisterSyncResources();
    std::string why;
    if (!m_ftp.Start(GetParam(), why)) {
      if (GetParam() == EServer::kPureFtpd && !nsFTP::testing::OnCi())
        GTEST_SKIP() << why;
      FAIL() << "the FTP server did not start: " << why;
    }
    m_ftp.Seed("项目/old.dwg", "old bytes");
    m_transport.SetTransportServer(FtpPeerServer("127.0.0.1", m_ftp.m_peer->password), 200);
  }
  // The peer's server under `host`, logged on with `password`.
  FileServerInfo FtpPeerServer(const std::string& host, const std::string& password) const {
    return {.nTransferType = kTransferFtp,
            .strServer = host,
            .strUser = m_ftp.m_peer->user,
            .strPassword = password,
            .nPort = m_ftp.m_peer->port};
  }
  // Uploads `bytes` as a local file to `remote`.
  bool Upload(const std::string& remote, const std::string& bytes, CRecordingRow& row,
              std::string& error) {
    UploadItem item;
    item.m_strLocalPath = m_ftp.LocalPath("upload.dwg");
    WriteFileBytes(item.m_strLocalPath, bytes);
    item.m_strRemotePath = remote;
    item.m_nSize = static_cast<std::int64_t>(bytes.size());
    return m_transport.UploadFtp(row, item, error);
  }

  CTransferFixture m_ftp;
  CQuietTransport m_transport;
};

TEST_P(SyncTransportFtpTest, TheRemoteFolderIsFoundOrMadeOneLevelDeep) {
  const struct {
    const char* name;
    const char* remote;
    int result;
    const char* error;
  } cases[] = {
      {"a new file", "/项目/new.dwg", kFtpUploadNew, ""},
      {"an existing file", "/项目/old.dwg", kFtpUploadReplaced, ""},
      {"a missing folder whose parent exists", "/项目/新建/a.dwg", kFtpUploadNew, ""},
      {"a missing parent", "/无/此/a.dwg", kFtpUploadNoFolder, "服务器文件目录/无/此/不存在！"},
  };
  const std::string bytes = PatternBytes(5000, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string local = m_ftp.LocalPath("upload.dwg");
    WriteFileBytes(local, bytes);
    CQuietTransport transport;
    transport.SetTransportServer(FtpPeerServer("127.0.0.1", m_ftp.m_peer->password), 200);
    EXPECT_EQ(transport.UploadFtpFile(c.remote, local), c.result);
    const std::string relative = std::string(c.remote).substr(1);
    if (c.result > 0)
      EXPECT_TRUE(m_ftp.Remote(relative) == bytes);
    else
      EXPECT_FALSE(m_ftp.RemoteExists(relative));
  }
}

TEST_P(SyncTransportFtpTest, EachFailureGivesTheRowItsText) {
  const struct {
    const char* name;
    std::string server;
    std::string password;
    bool localExists;
    std::string remote;
    std::string error;
  } cases[] = {
      {"no local file", "127.0.0.1", "", false, "/项目/a.dwg", ""},
      {"no server", "", "", true, "/项目/a.dwg", "登录文件服务器失败，请检查服务器是否正常！"},
      {"a refused logon, with the server's reply", "127.0.0.1", "wrong", true, "/项目/a.dwg",
       "登录文件服务器失败127.0.0.1，请检查服务器是否正常！\n" + m_ftp.m_peer->passwordRefusal},
      {"a line break in the remote name", "127.0.0.1", "", true, "/项目/a\r\nDELE old.dwg",
       "上载文件过程中发生网络错误中断."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CQuietTransport transport;
    transport.SetTransportServer(
        FtpPeerServer(c.server, c.password.empty() ? m_ftp.m_peer->password : c.password), 200);
    UploadItem item;
    item.m_strLocalPath = m_ftp.LocalPath(c.localExists ? "here.dwg" : "gone.dwg");
    if (c.localExists)
      WriteFileBytes(item.m_strLocalPath, "bytes");
    item.m_strRemotePath = c.remote;
    item.m_nSize = 5;
    CRecordingRow row;
    std::string error;
    EXPECT_FALSE(transport.UploadFtp(row, item, error));
    const std::string expected =
        c.localExists ? c.error : "本地文件:" + item.m_strLocalPath + "不存在！";
    EXPECT_EQ(error, expected);
    EXPECT_TRUE(row.m_progress.empty());
  }
  EXPECT_EQ(m_ftp.Remote("项目/old.dwg"), "old bytes");
}

TEST_P(SyncTransportFtpTest, ProgressIsThrottledByTheFilesSize) {
  const struct {
    const char* name;
    std::size_t bytes;
    bool between;  // progress shown before the end
  } cases[] = {
      // A threshold of 40 with 20 blocks of 2048 bytes: nothing until the end.
      {"40 KiB", 40 * 1024, false},
      {"1 MiB", 1024 * 1024, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CRecordingRow row;
    std::string error;
    ASSERT_TRUE(Upload("/项目/p.dwg", PatternBytes(c.bytes, 5), row, error)) << error;
    EXPECT_EQ(row.m_status, std::vector<std::string>{kConnectingText});
    ASSERT_FALSE(row.m_progress.empty());
    EXPECT_EQ(row.m_progress.back(), 100);
    EXPECT_EQ(row.m_progress.size() > 1, c.between);
    for (std::size_t i = 1; i < row.m_progress.size(); ++i)
      EXPECT_LE(row.m_progress[i - 1], row.m_progress[i]);
  }
}

// pyftpdlib made to show what real servers show: a folder too large to list, a third host
// on the data port.
class SyncTransportFtpPeerTest : public ::testing::Test {
 public:
  void SetUp() override { RegisterSyncResources(); }
  void Start(const std::vector<std::string>& faults) {
    std::string why;
    ASSERT_TRUE(m_ftp.Start(EServer::kPyftpdlib, why, faults)) << why;
    m_transport.SetTransportServer({.nTransferType = kTransferFtp,
                                    .strServer = "127.0.0.1",
                                    .strUser = m_ftp.m_peer->user,
                                    .strPassword = m_ftp.m_peer->password,
                                    .nPort = m_ftp.m_peer->port},
                                   200);
  }
  bool Upload(const std::string& remote, const std::string& bytes, std::string& error) {
    UploadItem item;
    item.m_strLocalPath = m_ftp.LocalPath("upload.dwg");
    WriteFileBytes(item.m_strLocalPath, bytes);
    item.m_strRemotePath = remote;
    item.m_nSize = static_cast<std::int64_t>(bytes.size());
    CRecordingRow row;
    return m_transport.UploadFtp(row, item, error);
  }

  CTransferFixture m_ftp;
  CQuietTransport m_transport;
};

// The folder check leaves the working directory where the logon left it, so that a remote
// path not beginning with "/" names the same file after it as before.
TEST_F(SyncTransportFtpPeerTest, TheFolderCheckReturnsToTheLogonsFolder) {
  m_ftp.Seed("项目/old.dwg", "old bytes");
  Start({});
  CCommandTranscript transcript;
  transcript.SetTransportServer({.nTransferType = kTransferFtp,
                                 .strServer = "127.0.0.1",
                                 .strUser = m_ftp.m_peer->user,
                                 .strPassword = m_ftp.m_peer->password,
                                 .nPort = m_ftp.m_peer->port},
                                200);
  const std::string local = m_ftp.LocalPath("upload.dwg");
  WriteFileBytes(local, "new bytes");
  EXPECT_EQ(transcript.UploadFtpFile("项目/new.dwg", local), kFtpUploadNew);
  ASSERT_GE(transcript.m_commands.size(), 3u);
  const std::vector<std::string> around(transcript.m_commands.begin(),
                                        transcript.m_commands.begin() + 3);
  EXPECT_EQ(around, (std::vector<std::string>{"PWD", "CWD 项目/", "CWD /"}));
  EXPECT_EQ(m_ftp.Remote("项目/new.dwg"), "new bytes");
}

// A folder of about 500,000 files lists past every bound a listing has; the upload needs
// no listing of it.
TEST_F(SyncTransportFtpPeerTest, AFolderWhoseListingPassesItsBoundTakesTheUpload) {
  m_ftp.Seed("大目录/f00000000.dwg", "one of many");
  Start({"--huge-listing", "大目录:" + std::to_string(nsFTP::kMaxListingBytes + (1 << 20))});
  const std::string bytes = PatternBytes(5000, 8);
  std::string error;
  EXPECT_TRUE(Upload("/大目录/new.dwg", bytes, error)) << error;
  EXPECT_TRUE(m_ftp.Remote("大目录/new.dwg") == bytes);
}

TEST_F(SyncTransportFtpPeerTest, ADataConnectionFromAThirdHostIsRefusedAndGetsNothing) {
  m_ftp.Seed("项目/old.dwg", "old bytes");
  const stdfs::path got = m_ftp.Work() / "third-host.log";
  Start({"--third-host", "127.0.0.2", "--third-host-log", got.string()});
  std::string error;
  EXPECT_FALSE(Upload("/项目/old.dwg", PatternBytes(300000, 9), error));
  EXPECT_EQ(error,
            "拒绝了来自[127.0.0.2]的数据连接：只有文件服务器[127.0.0.1]可以连接，传输已停止！");
  EXPECT_EQ(m_ftp.Remote("项目/old.dwg"), "old bytes");
  EXPECT_FALSE(m_ftp.RemoteExists("项目/old.dwg.bak"));
  // The third host writes what it got once the client has closed its connection.
  const auto deadline = std::chrono::steady_clock::now() + kThirdHostLogTimeout;
  while (nsFTP::testing::ReadFileBytes(got).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(nsFTP::testing::ReadFileBytes(got), "0\n");
}

INSTANTIATE_TEST_SUITE_P(Servers, SyncTransportFtpTest,
                         ::testing::Values(EServer::kPyftpdlib, EServer::kPureFtpd),
                         [](const auto& server) {
                           return server.param == EServer::kPyftpdlib ? "pyftpdlib" : "pureftpd";
                         });

}  // namespace
