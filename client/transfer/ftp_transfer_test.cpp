// Listings and transfers against real servers on loopback (pyftpdlib and pure-ftpd), in
// passive and active mode, and the faults that pyftpdlib can be made to show.
#include <dirent.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "client/transfer/ftp_client.h"
#include "client/transfer/testing/ftp_test_peers.h"
#include "client/transfer/testing/transfer_fixture.h"
#include "client/transfer/transfer_streams.h"

namespace nsFTP {
namespace {

namespace fs = std::filesystem;
using nsFTP::testing::CFtpPeer;
using nsFTP::testing::CommandsOf;
using nsFTP::testing::CRecordingObserver;
using nsFTP::testing::CTempFolder;
using nsFTP::testing::CTransferFixture;
using nsFTP::testing::EServer;
using nsFTP::testing::kImage;
using nsFTP::testing::PatternBytes;
using nsFTP::testing::ReadFileBytes;
using nsFTP::testing::WriteFileBytes;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Big enough for many blocks and several socket buffers, small enough for a fast test.
constexpr size_t kLargeFileBytes = 3 << 20;
struct PeerParam {
  EServer server;
  bool passive;
};

std::string ParamName(const ::testing::TestParamInfo<PeerParam>& info) {
  return std::string(info.param.server == EServer::kPyftpdlib ? "pyftpdlib" : "pureftpd") +
         (info.param.passive ? "_passive" : "_active");
}

size_t OpenDescriptorCount() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

class CFTPTransferTest : public ::testing::TestWithParam<PeerParam> {
 protected:
  void SetUp() override {
    f.Seed("a.txt", "hello");
    f.Seed("子目录/图纸 A-001.dxf", "drawing");
    f.Seed("empty.dwg", "");
    std::string why;
    if (!f.Start(GetParam().server, why)) {
      // scripts/setup installs pure-ftpd, so on CI a server that does not start fails.
      if (!why.empty() && GetParam().server == EServer::kPureFtpd && !nsFTP::testing::OnCi())
        GTEST_SKIP() << why;
      FAIL() << "logon failed: " << why;
    }
  }
  bool Passive() const { return GetParam().passive; }

  CTransferFixture f;
};

TEST_P(CFTPTransferTest, ListGivesParsedEntriesWithChineseNames) {
  TFTPFileStatusShPtrVec entries;
  ASSERT_TRUE(f.m_client.List("", entries, Passive()));
  std::vector<std::string> names;
  for (const auto& e : entries)
    names.push_back(e->m_strName);
  std::sort(names.begin(), names.end());
  EXPECT_THAT(names, ElementsAre("a.txt", "empty.dwg", "子目录"));
  auto a =
      std::find_if(entries.begin(), entries.end(), [](auto& e) { return e->m_strName == "a.txt"; });
  EXPECT_EQ((*a)->m_llSize, 5);
  EXPECT_TRUE((*a)->m_fTryRetr);

  ASSERT_TRUE(f.m_client.List("/子目录", entries, Passive()));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->m_strName, "图纸 A-001.dxf");
  EXPECT_EQ(entries[0]->m_strPath, "/子目录");

  // A missing folder: pyftpdlib refuses the listing, and the caller's entries stay as they
  // were; pure-ftpd lists it as empty.
  bool listed = f.m_client.List("/missing", entries, Passive());
  EXPECT_EQ(listed, GetParam().server == EServer::kPureFtpd);
  EXPECT_EQ(entries.size(), listed ? 0u : 1u);
}

TEST_P(CFTPTransferTest, DownloadReplacesTheLocalCopyAndTouchesNothingBeside) {
  const std::string data = PatternBytes(kLargeFileBytes, 1);
  f.Seed("big.dwg", data);
  const std::string local = f.LocalPath("big.dwg");
  WriteFileBytes(local, "old copy");
  WriteFileBytes(local + ".bak", "the user's own");
  ASSERT_TRUE(f.m_client.DownloadFile("big.dwg", local, kImage, Passive()));
  EXPECT_TRUE(ReadFileBytes(local) == data);
  EXPECT_EQ(ReadFileBytes(local + ".bak"), "the user's own");
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(local).parent_path()),
                          fs::directory_iterator()),
            2);
  EXPECT_EQ(f.m_observer.m_bytesReceived, static_cast<std::int64_t>(data.size()));
  EXPECT_THAT(f.m_observer.m_events,
              Contains("pre receive big.dwg " + std::to_string(data.size())));

  // Chinese names both ways.
  const std::string chinese = f.LocalPath("图纸 A-001.dxf");
  ASSERT_TRUE(f.m_client.DownloadFile("/子目录/图纸 A-001.dxf", chinese, kImage, Passive()));
  EXPECT_EQ(ReadFileBytes(chinese), "drawing");
}

TEST_P(CFTPTransferTest, FailedDownloadsLeaveTheUsersCopyUnderItsName) {
  const std::string local = f.LocalPath("mine.dwg");
  WriteFileBytes(local, "my copy");
  f.m_observer.m_commands.clear();
  EXPECT_FALSE(f.m_client.DownloadFile("missing.dwg", local, kImage, Passive()));
  EXPECT_EQ(ReadFileBytes(local), "my copy");
  EXPECT_FALSE(fs::exists(local + ".bak"));
  // The refused SIZE ended it before anything local was touched.
  EXPECT_THAT(CommandsOf(f.m_observer.m_commands, {"SIZE", "RETR"}),
              ElementsAre("SIZE missing.dwg"));
  // A local file that cannot be created is reported with the system's text.
  EXPECT_FALSE(
      f.m_client.DownloadFile("a.txt", f.LocalPath("no/such/folder/a.txt"), kImage, Passive()));
  EXPECT_THAT(f.m_observer.m_errors, Contains("631: 系统找不到指定的路径。"));
}

TEST_P(CFTPTransferTest, AnEmptyRemoteFileDownloadsAsAnEmptyLocalFile) {
  const std::string older = f.LocalPath("empty.dwg");
  WriteFileBytes(older, "older copy");
  const std::string fresh = f.LocalPath("fresh.dwg");
  for (const std::string& local : {older, fresh}) {
    SCOPED_TRACE(local);
    f.m_observer.m_commands.clear();
    ASSERT_TRUE(f.m_client.DownloadFile("empty.dwg", local, kImage, Passive()));
    EXPECT_TRUE(fs::is_regular_file(local));
    EXPECT_EQ(ReadFileBytes(local), "");
    EXPECT_FALSE(fs::exists(local + ".bak"));
    EXPECT_THAT(CommandsOf(f.m_observer.m_commands, {"SIZE", "RETR"}),
                ElementsAre("SIZE empty.dwg", "RETR empty.dwg"));
  }
}

TEST_P(CFTPTransferTest, UploadSwapsTheNewFileInByRenames) {
  const std::string first = PatternBytes(kLargeFileBytes, 2);
  const std::string local = f.LocalPath("up.dwg");
  WriteFileBytes(local, first);
  ASSERT_TRUE(f.m_client.UploadFile(local, "up.dwg", kImage, Passive()));
  EXPECT_TRUE(f.Remote("up.dwg") == first);
  EXPECT_THAT(CommandsOf(f.m_observer.m_commands, {"STOR", "RNFR", "RNTO", "DELE"}),
              ElementsAre("STOR up.dwg.bak", "RNFR up.dwg.bak", "RNTO up.dwg"));

  f.m_observer.m_commands.clear();
  WriteFileBytes(local, "second version");
  ASSERT_TRUE(f.m_client.UploadFile(local, "up.dwg", kImage, Passive()));
  EXPECT_EQ(f.Remote("up.dwg"), "second version");
  // Both servers let a rename replace a file: the new one takes the name in one rename, and
  // the name never stands empty.
  EXPECT_THAT(CommandsOf(f.m_observer.m_commands, {"STOR", "RNFR", "RNTO", "DELE"}),
              ElementsAre("STOR up.dwg.bak", "RNFR up.dwg.bak", "RNTO up.dwg"));
  EXPECT_FALSE(f.RemoteExists("up.dwg.bak"));
  EXPECT_FALSE(f.RemoteExists("up.dwg.tmp"));

  // Chinese names, into a Chinese folder.
  WriteFileBytes(f.LocalPath("新图.dwg"), "new drawing");
  ASSERT_TRUE(
      f.m_client.UploadFile(f.LocalPath("新图.dwg"), "/子目录/新图.dwg", kImage, Passive()));
  EXPECT_EQ(f.Remote("子目录/新图.dwg"), "new drawing");
}

TEST_P(CFTPTransferTest, AnEmptyRemoteFileCountsAsAbsent) {
  const std::string local = f.LocalPath("empty.dwg");
  WriteFileBytes(local, "now with content");
  bool uploaded = f.m_client.UploadFile(local, "empty.dwg", kImage, Passive());
  EXPECT_THAT(CommandsOf(f.m_observer.m_commands, {"RNFR", "RNTO"}),
              ElementsAre("RNFR empty.dwg.bak", "RNTO empty.dwg"));
  // Both servers let the rename replace the empty file (ftp_swap_test.cpp has one that
  // does not).
  EXPECT_TRUE(uploaded);
  EXPECT_EQ(f.Remote("empty.dwg"), "now with content");
  EXPECT_FALSE(f.RemoteExists("empty.dwg.bak"));
}

TEST_P(CFTPTransferTest, UploadOfAMissingLocalFileSendsNothing) {
  f.m_observer.m_commands.clear();
  EXPECT_FALSE(f.m_client.UploadFile(f.LocalPath("absent.dwg"), "absent.dwg", kImage, Passive()));
  EXPECT_THAT(f.m_observer.m_errors, ElementsAre("770: 系统找不到指定的文件。"));
  EXPECT_THAT(f.m_observer.m_commands, IsEmpty());
}

// Keeps the bytes of every block the observers are shown, and the largest block.
class CBlockCollector : public CFTPClient::CNotification {
 public:
  void OnBytesReceived(const std::vector<char>& buffer, long n) override { Take(buffer, n); }
  void OnBytesSent(const std::vector<char>& buffer, long n) override { Take(buffer, n); }
  std::string m_bytes;
  long m_largest = 0;
  size_t m_blocks = 0;

 private:
  void Take(const std::vector<char>& buffer, long n) {
    m_bytes.append(buffer.data(), static_cast<size_t>(n));
    m_largest = std::max(m_largest, n);
    ++m_blocks;
  }
};

// The progress dialogs count blocks: each block of at most 2048 bytes is shown once, in
// the transfer buffer, whatever one system call moves.
TEST_P(CFTPTransferTest, ObserversSeeEveryBlockOnceFromTheTransferBuffer) {
  const std::string data = PatternBytes(kLargeFileBytes + 1000, 6);
  const std::string local = f.LocalPath("blocks.dwg");
  WriteFileBytes(local, data);
  for (bool upload : {true, false}) {
    SCOPED_TRACE(upload ? "upload" : "download");
    CBlockCollector blocks;
    f.m_client.AttachObserver(&blocks);
    ASSERT_TRUE(upload ? f.m_client.UploadFile(local, "blocks.dwg", kImage, Passive())
                       : f.m_client.DownloadFile("blocks.dwg", local, kImage, Passive()));
    f.m_client.DetachObserver(&blocks);
    EXPECT_TRUE(blocks.m_bytes == data);
    EXPECT_EQ(blocks.m_largest, kTransferBufferBytes);
    if (upload) {  // a local file supplies full blocks up to its last
      EXPECT_EQ(blocks.m_blocks, (data.size() + kTransferBufferBytes - 1) / kTransferBufferBytes);
    }
  }
}

// Stops the transfer from inside the progress notification, as a dialog's stop button does.
class CAbortingObserver : public CFTPClient::CNotification {
 public:
  explicit CAbortingObserver(CFTPClient& client) : m_client(client) {}
  void OnBytesReceived(const std::vector<char>&, long) override { m_client.Abort(); }
  void OnBytesSent(const std::vector<char>&, long) override { m_client.Abort(); }

 private:
  CFTPClient& m_client;
};

TEST_P(CFTPTransferTest, AbortStopsTransfersAndKeepsTheConnectionInStep) {
  f.Seed("big.dwg", PatternBytes(kLargeFileBytes, 3));
  f.Seed("kept.dwg", "remote original");
  CAbortingObserver aborter(f.m_client);
  f.m_client.AttachObserver(&aborter);

  const std::string local = f.LocalPath("big.dwg");
  WriteFileBytes(local, "my copy");
  EXPECT_FALSE(f.m_client.DownloadFile("big.dwg", local, kImage, Passive()));
  EXPECT_TRUE(f.m_client.IsAborted());
  EXPECT_EQ(ReadFileBytes(local), "my copy");
  EXPECT_FALSE(fs::exists(local + ".bak"));

  WriteFileBytes(f.LocalPath("kept.dwg"), PatternBytes(kLargeFileBytes, 4));
  EXPECT_FALSE(f.m_client.UploadFile(f.LocalPath("kept.dwg"), "kept.dwg", kImage, Passive()));
  EXPECT_EQ(f.Remote("kept.dwg"), "remote original");

  // The replies to the aborted transfers were all read: the next command gets its own.
  f.m_client.DetachObserver(&aborter);
  EXPECT_FALSE(f.RemoteExists("kept.dwg.bak"));
  TFTPFileStatusShPtrVec entries;
  EXPECT_TRUE(f.m_client.List("", entries, Passive()));
  EXPECT_EQ(f.m_client.ChangeWorkingDirectory("/子目录"), 0);
}

TEST_P(CFTPTransferTest, FailedDataCommandsLeaveNoSocketOpen) {
  TFTPFileStatusShPtrVec entries;
  ASSERT_TRUE(f.m_client.List("", entries, Passive()));  // settles lazily opened descriptors
  size_t before = OpenDescriptorCount();
  for (int i = 0; i < 3; ++i) {
    // Refused after the data connection was set up (connected in passive mode, listening
    // in active mode).
    COutputStream sink;
    EXPECT_FALSE(f.m_client.ExecuteDataCommand(DataCommand::kRetrieve, "missing.dwg", kImage,
                                               Passive(), 0, sink));
    EXPECT_FALSE(f.m_client.DownloadFile("missing.dwg", f.LocalPath("m.dwg"), kImage, Passive()));
  }
  EXPECT_TRUE(f.m_client.List("", entries, Passive()));
  EXPECT_EQ(OpenDescriptorCount(), before);
}

INSTANTIATE_TEST_SUITE_P(Servers, CFTPTransferTest,
                         ::testing::Values(PeerParam{EServer::kPyftpdlib, true},
                                           PeerParam{EServer::kPyftpdlib, false},
                                           PeerParam{EServer::kPureFtpd, true},
                                           PeerParam{EServer::kPureFtpd, false}),
                         ParamName);

TEST(CFTPTransferSizeTest, SizesOfFilesBeyondFourGigabytesAreExact) {
  CTransferFixture f;
  f.Seed("huge.bin", "");
  fs::resize_file(f.Root() / "huge.bin", 5'000'000'000LL);  // sparse
  std::string why;
  ASSERT_TRUE(f.Start(EServer::kPyftpdlib, why));
  std::int64_t size = 0;
  EXPECT_EQ(f.m_client.FileSize("huge.bin", size), 0);
  EXPECT_EQ(size, 5'000'000'000LL);
  TFTPFileStatusShPtrVec entries;
  ASSERT_TRUE(f.m_client.List("", entries, true));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->m_llSize, 5'000'000'000LL);
}

}  // namespace
}  // namespace nsFTP
