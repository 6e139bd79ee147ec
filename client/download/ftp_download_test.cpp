/*
 * Runs CFtpDownload against a local pyftpdlib server and checks three things after each step: the
 * result, the exact text for the user and what lies on the disk. Tests seed the server's files,
 * start it, then log on, check and fetch as the dialog would. CRecordingView stands in for the
 * dialog: it notes the totals it hears and can ask for a stop at a chosen byte count. The tables
 * of cases share one server, and each case makes its own download, so no session state passes from
 * one to the next.
 */
#include "client/download/ftp_download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/download/progress_resources.h"
#include "client/download/testing/progress_fixture.h"
#include "client/transfer/testing/transfer_fixture.h"
#include "platform/fs/file.h"
#include "testkit/frozen_folder.h"

namespace {

namespace stdfs = std::filesystem;
using download::testing::PendingFileExists;
using nsFTP::testing::CRecordingObserver;
using nsFTP::testing::CTransferFixture;
using nsFTP::testing::EServer;
using nsFTP::testing::PatternBytes;
using nsFTP::testing::ReadFileBytes;
using nsFTP::testing::WriteFileBytes;

// Records what the download reports; says stop once `m_stopAfterBytes` have come.
class CRecordingView : public CDownloadView {
 public:
  // Only the first block looks for the hidden file, so m_pendingSeen holds one entry however many
  // blocks come, and the tests can compare it with a list of one true.
  void OnBlockWritten(std::int64_t done) override {
    m_done.push_back(done);
    if (m_pendingSeen.empty())
      m_pendingSeen.push_back(PendingFileExists(m_target));
  }
  // False until a block has come, so the check Fetch makes before it starts lets the transfer
  // begin. With 4096 the stop is asked at the first total of 4096 or more; the default of -1 never
  // stops.
  bool IsStopped() const override {
    return m_stopAfterBytes >= 0 && !m_done.empty() && m_done.back() >= m_stopAfterBytes;
  }

  stdfs::path m_target;
  std::int64_t m_stopAfterBytes = -1;
  std::vector<std::int64_t> m_done;
  std::vector<bool> m_pendingSeen;  // at the first block: the data goes to a hidden file
};

class FtpDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterProgressResources(); }
  // A failed assertion here leaves only this helper; the test that called it goes on.
  void Start(const std::vector<std::string>& faults = {}) {
    std::string why;
    ASSERT_TRUE(m_ftp.Start(EServer::kPyftpdlib, why, faults)) << why;
  }
  // User, password and port are read from the peer, so the tests call Start before this.
  FileServerInfo Server() const {
    return {.nTransferType = kTransferFtp,
            .strServer = "127.0.0.1",
            .strUser = m_ftp.m_peer->user,
            .strPassword = m_ftp.m_peer->password,
            .nPort = m_ftp.m_peer->port};
  }
  // Logs on and checks `remote`, as the dialog does before it fetches.
  void LogonAndCheck(CFtpDownload& ftp, const std::string& remote, std::int64_t& size) {
    ASSERT_EQ(ftp.Logon(), EDownloadEnd::kComplete) << ftp.Error();
    ASSERT_EQ(ftp.Check(remote, size), EDownloadEnd::kComplete) << ftp.Error();
  }

  CTransferFixture m_ftp;
};

// The box tells a refused logon in the download's words and then, on its own line, in the
// server's: a logon that never reached the server has no reply to add.
TEST_F(FtpDownloadTest, ALogonWithoutServerUserOrTheRightPasswordFails) {
  Start();
  struct Case {
    const char* name;
    std::string server, user, password;
    std::string text;
  };
  // Only the wrong password reaches a server that answers, so only that text has a second line.
  // The cases without a user or a server end before any connection is tried.
  const Case cases[] = {
      {"a wrong password", "127.0.0.1", m_ftp.m_peer->user, "wrong",
       "登录文件服务器失败127.0.0.1，请检查服务器是否正常！\n" + m_ftp.m_peer->passwordRefusal},
      // The server listens on 127.0.0.1 alone.
      {"nothing listening", "127.0.0.2", m_ftp.m_peer->user, m_ftp.m_peer->password,
       "登录文件服务器失败127.0.0.2，请检查服务器是否正常！"},
      {"no user", "127.0.0.1", "", m_ftp.m_peer->password,
       "登录文件服务器失败127.0.0.1，请检查服务器是否正常！"},
      {"no server", "", m_ftp.m_peer->user, m_ftp.m_peer->password,
       "登录文件服务器失败，请检查服务器是否正常！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the working server and replaces three fields, so the port and the transfer type
    // stay right and only the named cause can fail the logon.
    FileServerInfo server = Server();
    server.strServer = c.server;
    server.strUser = c.user;
    server.strPassword = c.password;
    CFtpDownload ftp(server, false);
    EXPECT_EQ(ftp.Logon(), EDownloadEnd::kNoLogon);
    EXPECT_EQ(ftp.Error(), c.text);
  }
}

TEST_F(FtpDownloadTest, OnlyARefusedSizeIsAMissingFile) {
  m_ftp.Seed("项目/empty.dwg", "");
  m_ftp.Seed("项目/plan.dwg", "12345");
  Start();
  CFtpDownload ftp(Server(), false);
  ASSERT_EQ(ftp.Logon(), EDownloadEnd::kComplete);
  std::int64_t size = -1;
  EXPECT_EQ(ftp.Check("项目/missing.dwg", size), EDownloadEnd::kRemoteMissing);
  EXPECT_EQ(ftp.Error(), "服务器文件项目/missing.dwg不存在！");
  // An empty file is there to be fetched; the session goes on after a refused SIZE.
  EXPECT_EQ(ftp.Check("项目/empty.dwg", size), EDownloadEnd::kComplete);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(ftp.Check("项目/plan.dwg", size), EDownloadEnd::kComplete);
  EXPECT_EQ(size, 5);
  // The missing file's text is gone: a step that succeeds clears what an earlier one left.
  EXPECT_TRUE(ftp.Error().empty());
}

TEST_F(FtpDownloadTest, AWholeFileReplacesTheCopyInEitherMode) {
  const std::string bytes = PatternBytes(300000, 4);
  m_ftp.Seed("项目/平面图.dwg", bytes);
  Start();
  for (bool passive : {false, true}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    const stdfs::path local = m_ftp.Local() / "平面图.dwg";
    // Written anew for each mode, so the second round also has an old copy to replace and cannot
    // pass on the first round's result.
    WriteFileBytes(local, "the user's copy");
    CRecordingObserver commands;
    CRecordingView view;
    view.m_target = local;
    {
      // The inner scope ends the download before the disk is looked at. The observer is declared
      // outside it and so outlives the download it is attached to.
      CFtpDownload ftp(Server(), passive);
      ftp.AttachObserver(&commands);
      std::int64_t size = 0;
      LogonAndCheck(ftp, "项目/平面图.dwg", size);
      EXPECT_EQ(size, static_cast<std::int64_t>(bytes.size()));
      EXPECT_EQ(ftp.Fetch("项目/平面图.dwg", local.string(), view), EDownloadEnd::kComplete)
          << ftp.Error();
      // Logged off while the observer is still attached; left to the destructor, the QUIT would
      // come after the detach and go unrecorded.
      ftp.Logoff();
      ftp.DetachObserver(&commands);
    }
    EXPECT_EQ(ReadFileBytes(local), bytes);
    EXPECT_FALSE(PendingFileExists(local));
    EXPECT_EQ(view.m_pendingSeen, std::vector<bool>{true});
    // The view hears the bytes so far, rising to the whole file.
    ASSERT_FALSE(view.m_done.empty());
    EXPECT_TRUE(std::is_sorted(view.m_done.begin(), view.m_done.end()));
    EXPECT_EQ(view.m_done.back(), static_cast<std::int64_t>(bytes.size()));
    // Two commands are expected: one that opens the data connection and one QUIT, although the
    // destructor calls Logoff a second time.
    auto modes = nsFTP::testing::CommandsOf(commands.m_commands, {"PASV", "PORT", "QUIT"});
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0].substr(0, 4), passive ? "PASV" : "PORT");
    EXPECT_EQ(modes[1].substr(0, 4), "QUIT");
  }
}

TEST_F(FtpDownloadTest, ACutOrStoppedTransferKeepsTheOldCopy) {
  m_ftp.Seed("a.dwg", PatternBytes(400000, 6));
  // One server serves both cases: the view's stop at 4096 bytes comes long before the cut at
  // 100000, and the file's 400000 bytes reach well past both.
  Start({"--drop-data-after", "100000"});
  struct Case {
    const char* name;
    std::int64_t stopAfterBytes;
    EDownloadEnd result;
    std::string text;
  };
  const Case cases[] = {
      {"the server cuts the data", -1, EDownloadEnd::kFetchFailed,
       "文件正在被占用或网络故障导致无法打开！"},
      {"the view says stop", 4096, EDownloadEnd::kStopped, "操作被强迫中止。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const stdfs::path local = m_ftp.Local() / "a.dwg";
    WriteFileBytes(local, "the user's copy");
    CRecordingView view;
    view.m_target = local;
    view.m_stopAfterBytes = c.stopAfterBytes;
    CFtpDownload ftp(Server(), false);
    std::int64_t size = 0;
    LogonAndCheck(ftp, "a.dwg", size);
    EXPECT_EQ(ftp.Fetch("a.dwg", local.string(), view), c.result);
    EXPECT_EQ(ftp.Error(), c.text);
    EXPECT_EQ(ReadFileBytes(local), "the user's copy");
    EXPECT_FALSE(PendingFileExists(local));
    EXPECT_EQ(view.m_pendingSeen, std::vector<bool>{true});
    // The last total stays below the size Check gave, which shows that the fetch ended part-way.
    EXPECT_LT(view.m_done.back(), size);
  }
}

// A copy that cannot be started is told for what it is: a folder that takes no file names
// the file, while a copy another program holds is the "in use" failure.
TEST_F(FtpDownloadTest, AFolderThatTakesNoFileIsToldApartFromACopyInUse) {
  m_ftp.Seed("a.dwg", "the server's copy");
  Start();
  const stdfs::path folder = m_ftp.Local() / "图纸";
  const stdfs::path local = folder / "a.dwg";
  stdfs::create_directories(folder);
  // Tried out on a temporary freeze that ends with this statement. An account whose writes are not
  // refused, such as an administrator's, could not produce the frozen cases.
  if (!testkit::FrozenFolder(folder.string()).writes_refused())
    GTEST_SKIP() << "no folder here refuses this user's writes";
  const std::string cannotCreate = "创建文件[" + local.string() + "]失败!";
  struct Case {
    const char* name;
    bool copy;    // a copy is there already
    bool frozen;  // the folder takes no file
    bool held;    // another program holds the copy without delete sharing
    std::string text;
  };
  const Case cases[] = {
      {"a new copy in a folder that takes none", false, true, false, cannotCreate},
      {"an old copy in a folder that takes none", true, true, false, cannotCreate},
      {"an old copy held open", true, false, true, "文件正在被占用或网络故障导致无法打开！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with an empty folder, so no copy is carried over from the one before.
    stdfs::remove_all(folder);
    stdfs::create_directories(folder);
    // The copy has to be written before the freeze, since a frozen folder takes no new file.
    if (c.copy)
      WriteFileBytes(local, "the user's copy");
    std::optional<testkit::FrozenFolder> frozen;
    if (c.frozen) {
      frozen.emplace(folder.string());
    }
    std::optional<platform::fs::File> held;
    if (c.held) {
      // Sharing leaves out delete, so the copy cannot be replaced, and the DELETE open in
      // LocalFileCannotBeMade fails as well. That failure is what selects the "in use" text.
      auto opened =
          platform::fs::open_file(local, platform::fs::GENERIC_READ,
                                  platform::fs::FILE_SHARE_READ | platform::fs::FILE_SHARE_WRITE,
                                  platform::fs::Disposition::kOpenExisting);
      ASSERT_TRUE(opened.ok());
      held.emplace(std::move(opened).value());
    }
    CRecordingView view;
    view.m_target = local;
    CFtpDownload ftp(Server(), false);
    std::int64_t size = 0;
    LogonAndCheck(ftp, "a.dwg", size);
    EXPECT_EQ(ftp.Fetch("a.dwg", local.string(), view), EDownloadEnd::kFetchFailed);
    // All three cases give the same result code, so only the text tells them apart.
    EXPECT_EQ(ftp.Error(), c.text);
    // The handle and the freeze are let go before the copy is read back and before the next round
    // removes the folder.
    held.reset();
    frozen.reset();
    // Without a copy this compares two empty texts; the next line then checks that no file was
    // left.
    EXPECT_EQ(c.copy ? ReadFileBytes(local) : std::string(), c.copy ? "the user's copy" : "");
    EXPECT_EQ(stdfs::exists(local), c.copy);
  }
}

}  // namespace
