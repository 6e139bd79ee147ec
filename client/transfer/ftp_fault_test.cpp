// Faults injected into a real server (pyftpdlib with the options of
// testdata/ftp_test_server.py): in every case the operation fails, the observer has
// seen why, the user's files are where they were, and nothing waits past the time-out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <iterator>

#include "client/transfer/ftp_client.h"
#include "client/transfer/testing/ftp_test_peers.h"
#include "client/transfer/testing/full_disk.h"
#include "client/transfer/testing/transfer_fixture.h"
#include "client/transfer/transfer_streams.h"

namespace nsFTP {
namespace {

using nsFTP::testing::CommandsOf;
using nsFTP::testing::CTransferFixture;
using nsFTP::testing::EServer;
using nsFTP::testing::kImage;
using nsFTP::testing::PatternBytes;
using nsFTP::testing::ReadFileBytes;
using nsFTP::testing::WriteFileBytes;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr size_t kFileBytes = 3 << 20;
// An upload larger than the socket buffers of both ends together, so that the dropped
// connection meets the client's sends rather than data already handed to the kernel.
constexpr size_t kUploadPastTheBuffersBytes = 32 << 20;
constexpr const char* kDropAfterBytes = "200000";
// Faults that delay the server use this shortened time-out, and stall it for longer.
constexpr unsigned kShortReplyTimeoutSeconds = 1;
constexpr const char* kStallSeconds = "3";
// A reply this late is one the client must not wait for; the bound on the failure is far
// below it and far above the time-out, so that it holds on a loaded machine.
constexpr const char* kSlowReplySeconds = "30";
constexpr auto kFailureBound = std::chrono::seconds(15);

class CFTPFaultTest : public ::testing::Test {
 protected:
  void Start(const std::vector<std::string>& faults) {
    std::string why;
    ASSERT_TRUE(f.Start(EServer::kPyftpdlib, why, faults)) << why;
  }
  bool SawReply(const std::string& prefix) const {
    for (const std::string& r : f.m_observer.m_replies)
      if (r.rfind(prefix, 0) == 0)
        return true;
    return false;
  }

  CTransferFixture f;
};

TEST_F(CFTPFaultTest, DroppedDataConnectionDuringADownloadRestoresTheLocalCopy) {
  f.Seed("big.dwg", PatternBytes(kFileBytes, 1));
  Start({"--drop-data-after", kDropAfterBytes});
  const std::string local = f.LocalPath("big.dwg");
  WriteFileBytes(local, "my copy");
  EXPECT_FALSE(f.m_client.DownloadFile("big.dwg", local, kImage, true));
  EXPECT_EQ(ReadFileBytes(local), "my copy");
  EXPECT_FALSE(std::filesystem::exists(local + ".bak"));
  EXPECT_TRUE(SawReply("426"));
  EXPECT_EQ(f.m_client.ChangeWorkingDirectory("/"), 0);  // still in step
}

TEST_F(CFTPFaultTest, DroppedDataConnectionDuringAnUploadLeavesTheRemoteFile) {
  f.Seed("kept.dwg", "remote original");
  Start({"--drop-data-after", kDropAfterBytes});
  WriteFileBytes(f.LocalPath("kept.dwg"), PatternBytes(kUploadPastTheBuffersBytes, 2));
  EXPECT_FALSE(f.m_client.UploadFile(f.LocalPath("kept.dwg"), "kept.dwg", kImage, true));
  EXPECT_TRUE(f.Remote("kept.dwg") == "remote original");
  EXPECT_FALSE(f.RemoteExists("kept.dwg.bak"));
  EXPECT_THAT(f.m_observer.m_errors, ElementsAre("1094: Send error 0x00002746"));
  EXPECT_TRUE(SawReply("426"));
  EXPECT_EQ(f.m_client.ChangeWorkingDirectory("/"), 0);
}

// A server that will not rename onto a file (as servers on Windows do) and then refuses
// the new file its name once the old one has gone aside.
TEST_F(CFTPFaultTest, ARefusedFinalRenameIsAFailedUpload) {
  f.Seed("old.dwg", "remote original");
  Start({"--no-replace", "--refuse-rnto", "old.dwg", "--refuse-rnto-nth", "2"});
  WriteFileBytes(f.LocalPath("old.dwg"), "new data");
  EXPECT_FALSE(f.m_client.UploadFile(f.LocalPath("old.dwg"), "old.dwg", kImage, true));
  // The old file went aside, the new one could not take its name, and the old one is back.
  EXPECT_THAT(CommandsOf(f.m_observer.m_commands, {"RNFR", "RNTO", "DELE"}),
              ElementsAre("RNFR old.dwg.bak", "RNTO old.dwg", "RNFR old.dwg", "RNTO old.dwg.tmp",
                          "RNFR old.dwg.bak", "RNTO old.dwg", "RNFR old.dwg.tmp", "RNTO old.dwg",
                          "DELE old.dwg.bak"));
  EXPECT_EQ(f.Remote("old.dwg"), "remote original");
  EXPECT_FALSE(f.RemoteExists("old.dwg.bak"));
  EXPECT_FALSE(f.RemoteExists("old.dwg.tmp"));
  EXPECT_TRUE(SawReply("550 Rename refused."));
}

TEST_F(CFTPFaultTest, ARefusedRenameOfANewFileLeavesNothingBehind) {
  Start({"--refuse-rnto", "new.dwg"});
  WriteFileBytes(f.LocalPath("new.dwg"), "new data");
  EXPECT_FALSE(f.m_client.UploadFile(f.LocalPath("new.dwg"), "new.dwg", kImage, false));
  EXPECT_FALSE(f.RemoteExists("new.dwg"));
  EXPECT_FALSE(f.RemoteExists("new.dwg.bak"));
}

TEST_F(CFTPFaultTest, WhenTheOldFileCannotGoAsideItIsNeverDeletedFirst) {
  f.Seed("old.dwg", "remote original");
  Start({"--no-replace", "--refuse-rnto", "old.dwg.tmp"});
  WriteFileBytes(f.LocalPath("old.dwg"), "new data");
  EXPECT_FALSE(f.m_client.UploadFile(f.LocalPath("old.dwg"), "old.dwg", kImage, true));
  EXPECT_THAT(CommandsOf(f.m_observer.m_commands, {"RNFR", "RNTO", "DELE"}),
              ElementsAre("RNFR old.dwg.bak", "RNTO old.dwg", "RNFR old.dwg", "RNTO old.dwg.tmp",
                          "DELE old.dwg.tmp", "DELE old.dwg.bak"));
  EXPECT_EQ(f.Remote("old.dwg"), "remote original");
  EXPECT_FALSE(f.RemoteExists("old.dwg.bak"));
}

TEST_F(CFTPFaultTest, ASlowReplyPastTheTimeOutFailsWithoutTouchingTheLocalCopy) {
  f.Seed("a.dwg", "remote");
  f.m_uiReplyTimeout = kShortReplyTimeoutSeconds;
  Start({"--delay", std::string("SIZE:") + kSlowReplySeconds});
  const std::string local = f.LocalPath("a.dwg");
  WriteFileBytes(local, "my copy");
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(f.m_client.DownloadFile("a.dwg", local, kImage, true));
  EXPECT_LT(std::chrono::steady_clock::now() - started, kFailureBound);
  EXPECT_THAT(f.m_observer.m_errors, ElementsAre("1293: Receive timeout error"));
  EXPECT_EQ(ReadFileBytes(local), "my copy");
  EXPECT_FALSE(f.m_client.IsConnected());
}

TEST_F(CFTPFaultTest, DataThatStallsPastTheTimeOutFailsTheDownload) {
  f.Seed("big.dwg", PatternBytes(kFileBytes, 3));
  f.m_uiReplyTimeout = kShortReplyTimeoutSeconds;
  Start({"--stall-data", kStallSeconds});
  const std::string local = f.LocalPath("big.dwg");
  WriteFileBytes(local, "my copy");
  EXPECT_FALSE(f.m_client.DownloadFile("big.dwg", local, kImage, true));
  EXPECT_THAT(f.m_observer.m_errors, Contains("1140: Receive timeout error"));
  EXPECT_EQ(ReadFileBytes(local), "my copy");
  EXPECT_FALSE(std::filesystem::exists(local + ".bak"));
}

TEST_F(CFTPFaultTest, AClosedControlConnectionFailsTransfersAndKeepsFiles) {
  f.Seed("a.dwg", "remote");
  Start({"--close-on", "RETR"});
  const std::string local = f.LocalPath("a.dwg");
  WriteFileBytes(local, "my copy");
  EXPECT_FALSE(f.m_client.DownloadFile("a.dwg", local, kImage, true));
  EXPECT_THAT(f.m_observer.m_errors, Contains(HasSubstr("Connection closed by the server.")));
  EXPECT_EQ(ReadFileBytes(local), "my copy");
  EXPECT_FALSE(std::filesystem::exists(local + ".bak"));
  // Everything after fails at once.
  EXPECT_FALSE(f.m_client.UploadFile(local, "a.dwg", kImage, true));
  EXPECT_EQ(f.Remote("a.dwg"), "remote");
}

TEST_F(CFTPFaultTest, AControlConnectionClosedDuringTheSwapFailsTheUpload) {
  f.Seed("old.dwg", "remote original");
  Start({"--close-on", "RNFR"});
  WriteFileBytes(f.LocalPath("old.dwg"), "new data");
  EXPECT_FALSE(f.m_client.UploadFile(f.LocalPath("old.dwg"), "old.dwg", kImage, false));
  EXPECT_EQ(f.Remote("old.dwg"), "remote original");
  EXPECT_EQ(ReadFileBytes(f.LocalPath("old.dwg")), "new data");
}

// Puts a folder where the copy is while the download runs, so that the whole file cannot
// take the copy's name.
class CFolderInTheWayObserver : public CFTPClient::CNotification {
 public:
  explicit CFolderInTheWayObserver(std::string local) : m_local(std::move(local)) {}
  void OnBytesReceived(const std::vector<char>&, long) override {
    if (m_done)
      return;
    m_done = true;
    std::filesystem::remove(m_local);
    std::filesystem::create_directory(m_local);
    WriteFileBytes(std::filesystem::path(m_local) / "inside", "x");
  }

 private:
  std::string m_local;
  bool m_done = false;
};

TEST_F(CFTPFaultTest, AWholeFileThatCannotTakeTheNameIsReportedAndLeavesNothing) {
  f.Seed("big.dwg", PatternBytes(kFileBytes, 5));
  Start({});
  const std::string local = f.LocalPath("big.dwg");
  WriteFileBytes(local, "my copy");
  CFolderInTheWayObserver blocker(local);
  f.m_client.AttachObserver(&blocker);
  EXPECT_FALSE(f.m_client.DownloadFile("big.dwg", local, kImage, true));
  ASSERT_EQ(f.m_observer.m_errors.size(), 1u);
  EXPECT_EQ(f.m_observer.m_errors[0].rfind("631: ", 0), 0u) << f.m_observer.m_errors[0];
  EXPECT_EQ(ReadFileBytes(std::filesystem::path(local) / "inside"), "x");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.Local()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(CFTPFaultTest, ALocalFileThatCannotTakeTheDataFailsTheTransfer) {
  f.Seed("big.dwg", PatternBytes(kFileBytes, 4));
  Start({});
  CFile full;
  ASSERT_TRUE(full.Open(f.LocalPath("full.dwg"), "wb"));
  bool retrieved;
  {
    testing::FullDiskAfter limit(4096);
    retrieved =
        f.m_client.ExecuteDataCommand(DataCommand::kRetrieve, "big.dwg", kImage, true, 0, full);
  }
  EXPECT_FALSE(retrieved);
  EXPECT_THAT(f.m_observer.m_errors, ElementsAre("631: 磁盘空间不足。"));
  EXPECT_EQ(f.m_client.ChangeWorkingDirectory("/"), 0);  // the aborted transfer's replies were read
}

}  // namespace
}  // namespace nsFTP
