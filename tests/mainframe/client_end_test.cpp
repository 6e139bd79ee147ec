// The end of the desktop session (SIGTERM) while a page's transfer runs in the real client
// `nimbrel`, against pyftpdlib moving the bytes slowly: the OpenFile download on the page's
// thread, FTPDownFile's download on the main thread, and an upload's sync dialog. The client
// ends cleanly (exit code 0, not the forced end of a client that did not close), the
// download keeps the user's old copy and leaves nothing beside it, and the upload leaves
// nothing on the server and registers nothing.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/transfer/testing/ftp_test_peers.h"
#include "client/transfer/testing/transfer_fixture.h"
#include "platform/fs/file_info.h"
#include "platform/text/base64.h"
#include "testkit/file_bytes.h"
#include "tests/mainframe/client_platform.h"
#include "tests/mainframe/client_process.h"

namespace {

namespace fs = std::filesystem;
using mainframe::testing::JsonText;
using nsFTP::testing::PatternBytes;
using nsFTP::testing::WriteFileBytes;

constexpr int kEventTimeoutMs = mainframe::testing::kClientEventTimeoutMs;
// The transfers last some seconds at this rate (the server lets the first two seconds' worth
// pass at once), long enough to be caught in their middle.
constexpr const char* kRateBytesPerSecond = "262144";
constexpr size_t kDownloadBytes = 4 << 20;
// An upload's first megabytes fit in the sockets' buffers on loopback, where the client
// counts them as sent: the file is long enough for the client to be still sending.
constexpr size_t kUploadBytes = 16 << 20;
constexpr const char* kServerTime = "2024-05-01T10:00:00.000";
constexpr const char* kOldCopy = "the user's copy";

// The files in `folder` whose names start with `prefix`, and their sizes.
std::vector<std::pair<std::string, std::uintmax_t>> FilesIn(const fs::path& folder,
                                                            const std::string& prefix = "") {
  std::vector<std::pair<std::string, std::uintmax_t>> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().filename().string().rfind(prefix, 0) == 0)
      files.emplace_back(entry.path().filename().string(), entry.file_size(ec));
  return files;
}

// The hidden file a download writes beside `target` (".<name>.~<hex>"), with some bytes.
bool DownloadInItsMiddle(const fs::path& target) {
  for (const auto& [name, size] : FilesIn(target.parent_path(), "." + target.filename().string()))
    if (size > 0)
      return true;
  return false;
}

Json::Value Call(const std::string& name, const std::vector<std::string>& args,
                 const std::string& object = "") {
  Json::Value call;
  call["name"] = name;
  for (const std::string& arg : args)
    call["args"].append(arg);
  if (!object.empty())
    call["object"] = object;
  return call;
}

class ClientEndTest : public mainframe::testing::ClientProcessTest {
 protected:
  void SetUp() override {
    ClientProcessTest::SetUp();
    std::string why;
    if (!store_.Start(nsFTP::testing::EServer::kPyftpdlib, why, {"--rate", kRateBytesPerSecond})) {
      ASSERT_FALSE(nsFTP::testing::OnCi()) << why;
      GTEST_SKIP() << why;
    }
  }

  std::string ServerInfo() const {
    return FtpServerInfo(store_.m_peer->port, store_.m_peer->user, store_.m_peer->password);
  }
  // The platform with requests.html making the calls `make` gives (their texts name the
  // platform), the client started and logged in.
  template <class Make>
  void StartWithCalls(Make make, const std::vector<std::string>& rules = {}) {
    StartPlatform();
    calls_ = make();
    SetCalls(calls_);
    WriteSettings();
    StartClient(rules);
    ASSERT_TRUE(testkit::WaitFor([&] { return Answer("login").has_value(); }, kEventTimeoutMs))
        << Stderr();
  }
  // The session's end once `middle` holds: the client must end by itself, cleanly.
  template <class Middle>
  void EndTheSessionOnce(Middle middle) {
    ASSERT_TRUE(testkit::WaitFor(middle, kEventTimeoutMs))
        << "the transfer was not caught in its middle\n"
        << Transcript() << Stderr();
    ASSERT_EQ(::kill(client_->pid(), SIGTERM), 0);
    EXPECT_EQ(WaitForClient(), 0) << Transcript() << Stderr();
  }

  // A download the page's calls make to `target`, an old copy of the user's: the session
  // ends in its middle.
  template <class Make>
  void EndTheSessionDuringADownload(Make make, const fs::path& target) {
    fs::create_directories(target.parent_path());
    WriteFileBytes(target, kOldCopy);
    ASSERT_TRUE(platform::fs::set_last_write_time_text(target, "2020-01-02 03:04:05").ok());
    StartWithCalls(make);
    Go(calls_.size());
    EndTheSessionOnce([&] { return DownloadInItsMiddle(target); });
    EXPECT_TRUE(testkit::ReadFileBytes(target) == kOldCopy) << "the user's copy is not the old one";
    EXPECT_EQ(FilesIn(target.parent_path()),
              (std::vector<std::pair<std::string, std::uintmax_t>>{
                  {target.filename().string(), std::string(kOldCopy).size()}}));
    // Its browser went with it.
    EXPECT_TRUE(testkit::WaitFor([&] { return RunProcesses().empty(); }, kEventTimeoutMs));
  }

  nsFTP::testing::CTransferFixture store_;
  Json::Value calls_;
};

TEST_F(ClientEndTest, TheSessionsEndDuringAPagesOpenFileDownloadKeepsTheOldCopy) {
  store_.Seed("store/一层.dwg", PatternBytes(kDownloadBytes, 3));
  // The page's file record: its server copy is newer than the user's. OpenFile downloads
  // on the page's thread.
  Json::Value file;
  file["DisplayPath"] = "建筑";
  file["Id"] = 101;
  file["DirId"] = 11;
  file["PMId"] = 4;
  file["SpecialId"] = 2;
  file["NewVer"] = 1;
  file["FTPPath"] = "/store/一层.dwg";
  file["FileName"] = "一层.dwg";
  file["LastEditTime"] = kServerTime;
  EndTheSessionDuringADownload(
      [&] {
        Json::Value open = Call("OpenFile", {ClientParam(), ServerInfo(), JsonText(file)});
        open["args"].append(1);
        Json::Value calls(Json::arrayValue);
        calls.append(open);
        return calls;
      },
      LocalCopy("一层.dwg", "建筑"));
}

TEST_F(ClientEndTest, TheSessionsEndDuringFtpDownFileKeepsTheOldCopy) {
  store_.Seed("viewer/审图.pdf", PatternBytes(kDownloadBytes, 4));
  // FTPDownFile downloads on the main thread, which the page's call waits for.
  const fs::path downloads = desktop_.folder() / "downloads";
  EndTheSessionDuringADownload(
      [&] {
        const std::string ftp =
            platform::text::base64_encode("127.0.0.1|" + std::to_string(store_.m_peer->port) + "|" +
                                          store_.m_peer->user + "|" + store_.m_peer->password);
        Json::Value calls(Json::arrayValue);
        calls.append(Call("SelFTPInfo", {ftp}, "sysMoudle"));
        calls.append(Call("FTPDownFile", {downloads.string(), "/viewer/审图.pdf"}, "sysMoudle"));
        return calls;
      },
      downloads / "审图.pdf");
}

TEST_F(ClientEndTest, TheSessionsEndDuringAPagesUploadLeavesNothingOnTheServer) {
  store_.Seed("prj/dir/.keep", "");
  const fs::path copy = LocalCopy("说明.pdf", "建筑/平面");
  fs::create_directories(copy.parent_path());
  WriteFileBytes(copy, PatternBytes(kUploadBytes, 5));
  // The person closes the sync dialog once it is done; the session ends before.
  StartWithCalls(
      [&] {
        Json::Value calls(Json::arrayValue);
        calls.append(Call(
            "UploadFileNewVer",
            {ClientParam(), ServerInfo(),
             R"({"Id":7,"PMId":4,"DisplayPath":"建筑/平面","FTPPath":"/prj/dir"})", "说明.pdf"}));
        return calls;
      },
      {"dialog 文件上传同步 => wait 1 同步完成 | click 2"});
  Go(1);
  const fs::path remote = store_.Root() / "prj/dir";
  EndTheSessionOnce([&] {
    for (const auto& [name, size] : FilesIn(remote))
      if (name != ".keep" && size > 0 && size < kUploadBytes)
        return true;
    return false;
  });
  // The file was still on its way: nothing of it stays on the server, and nothing is
  // registered with the platform.
  EXPECT_EQ(FilesIn(remote), (std::vector<std::pair<std::string, std::uintmax_t>>{{".keep", 0}}));
  EXPECT_EQ(QueriesOf(std::string(mainframe::testing::kEngineService) + "/SynFileInfo").size(), 0u);
}

}  // namespace
