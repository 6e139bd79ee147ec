// An FTP download killed (SIGKILL) in the middle of its transfer against pyftpdlib: the
// user's copy stays the old one, with its old time, so the next open downloads again; that
// download replaces it whole and takes away what the killed one left beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "client/handoff/exchange_rules.h"
#include "client/transfer/testing/ftp_test_peers.h"
#include "client/transfer/testing/transfer_fixture.h"
#include "platform/fs/file_info.h"
#include "platform/win/test_desktop.h"
#include "testkit/child_process.h"

namespace {

namespace fs = std::filesystem;
using nsFTP::testing::CTransferFixture;
using nsFTP::testing::PatternBytes;
using nsFTP::testing::ReadFileBytes;
using nsFTP::testing::WriteFileBytes;

// 1 MiB at 400 KB/s: the transfer lasts some seconds, and its hidden file holds data
// (past the 256 KiB the sink gathers before it writes) well before its end.
constexpr size_t kFileBytes = 1 << 20;
constexpr const char* kRateBytesPerSecond = "400000";
constexpr const char* kServerTime = "2024-05-06 07:08:09";
constexpr auto kWait = std::chrono::seconds(60);

// The hidden files beside `target` (".<name>.~<hex>") and their sizes.
std::vector<std::uintmax_t> HiddenFilesBeside(const fs::path& target) {
  std::vector<std::uintmax_t> sizes;
  const std::string prefix = "." + target.filename().string() + ".~";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(target.parent_path(), ec))
    if (entry.path().filename().string().rfind(prefix, 0) == 0)
      sizes.push_back(entry.file_size(ec));
  return sizes;
}

testkit::ChildProcess StartRunner(const CTransferFixture& ftp, const fs::path& local) {
  testkit::ChildOptions options;
  options.pipe_output = true;
  auto started =
      testkit::ChildProcess::Start(FTP_DOWNLOAD_RUNNER,
                                   {"127.0.0.1", std::to_string(ftp.m_peer->port), ftp.m_peer->user,
                                    ftp.m_peer->password, "/plan.dwg", local.string(), kServerTime},
                                   options);
  EXPECT_TRUE(started.ok()) << started.error().message;
  return std::move(started).value();
}

TEST(FtpDownloadKillTest, AKilledDownloadKeepsTheOldCopyAndTheNextOneReplacesItWhole) {
  platform::win::testing::TestDesktop desktop;
  CTransferFixture ftp;
  const std::string drawing = PatternBytes(kFileBytes, 7);
  ftp.Seed("plan.dwg", drawing);
  std::string why;
  ASSERT_TRUE(ftp.Start(nsFTP::testing::EServer::kPyftpdlib, why, {"--rate", kRateBytesPerSecond}))
      << why;
  const fs::path local = ftp.Local() / "plan.dwg";
  WriteFileBytes(local, "the user's copy");
  ASSERT_TRUE(platform::fs::set_last_write_time_text(local, "2024-01-02 03:04:05").ok());

  {
    testkit::ChildProcess runner = StartRunner(ftp, local);
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    std::vector<std::uintmax_t> hidden;
    while (std::chrono::steady_clock::now() < deadline) {
      hidden = HiddenFilesBeside(local);
      if (!hidden.empty() && hidden[0] > 0)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(!hidden.empty() && hidden[0] > 0 && hidden[0] < kFileBytes)
        << "the transfer was not caught in its middle";
    runner.Kill();
  }
  EXPECT_EQ(ReadFileBytes(local), "the user's copy");
  EXPECT_EQ(CompareLocalCopy(local.string(), kServerTime), LocalCopyState::kOutdated);
  EXPECT_EQ(HiddenFilesBeside(local).size(), 1u);  // what the killed download left

  testkit::ChildProcess again = StartRunner(ftp, local);
  auto line = again.ReadLine(kWait);
  ASSERT_TRUE(line.ok()) << line.error().message;
  EXPECT_EQ(line.value(), "result 1");
  EXPECT_TRUE(ReadFileBytes(local) == drawing);
  EXPECT_EQ(CompareLocalCopy(local.string(), kServerTime), LocalCopyState::kUpToDate);
  EXPECT_TRUE(HiddenFilesBeside(local).empty());
}

}  // namespace
