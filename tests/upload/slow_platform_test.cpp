// A platform that is slow to answer does not hold the sync dialog of the real client
// `nimbrel`: 关闭 ends it while its status query waits, and 取消同步 ends the run while a
// registration waits, each at once; the platform's answer never comes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "client/transfer/testing/transfer_fixture.h"
#include "platform/ui/paint/ui_types.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"
#include "tests/upload/upload_client.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace win = platform::win;
using namespace upload_testing;

constexpr const char* kEngine = "/tlweb/api/DesignEngine";
// Longer than any test waits: the platform has not answered by the test's end.
constexpr int kNeverMs = 600000;

class SlowPlatformTest : public UploadClientTest {};

TEST_F(SlowPlatformTest, CloseAndCancelActWhileThePlatformIsSlowToAnswer) {
  nsFTP::testing::CTransferFixture store;
  std::string why;
  ASSERT_TRUE(store.Start(nsFTP::testing::EServer::kPyftpdlib, why)) << why;
  store.Seed("prj/dir/.keep", "");
  ASSERT_NO_FATAL_FAILURE(StartPlatformWithCalls(Json::Value(Json::arrayValue)));
  const std::string ftp =
      FtpServerInfo(store.m_peer->port, store.m_peer->user, store.m_peer->password);
  Json::Value calls(Json::arrayValue);
  for (const char* name : {"asked.dwg", "registered.dwg"}) {
    const fs::path copy = UploadedCopy(name);
    fs::create_directories(copy.parent_path());
    std::ofstream(copy, std::ios::binary) << Bytes(4000, 6);
    calls.append(UploadCall(ftp, name));
  }
  SetCalls(calls);
  // The status of the first file and the registration of the second do not come.
  testpeers::test_platform::Reply never;
  never.delay_ms = kNeverMs;
  never.match = {{"FileName", "asked.dwg"}};
  ASSERT_TRUE(server_->set_reply("GET", std::string(kEngine) + "/GetFileStatus", never).ok());
  never.match = {{"FileName", "registered.dwg"}};
  ASSERT_TRUE(server_->set_reply("POST", std::string(kEngine) + "/SynFileInfo", never).ok());
  ASSERT_NO_FATAL_FAILURE(StartClientLoggedIn({kKeepSyncDialogOpen}));

  {
    SCOPED_TRACE("关闭 while the status query waits");
    Go(1);
    ASSERT_TRUE(testkit::WaitFor(
        [&] { return !QueriesOf(std::string(kEngine) + "/GetFileStatus").empty(); },
        kEventTimeoutMs));
    const win::Hwnd dialog = SyncDialog();
    ASSERT_NE(dialog, win::kNoWindow);
    Click(dialog, ui::IDCANCEL);
    EXPECT_TRUE(testkit::WaitFor([&] { return !win::is_window(dialog); }, kPromptMs))
        << "关闭 waited for the platform";
    ASSERT_TRUE(testkit::WaitFor([&] { return Answer("0").has_value(); }, kPromptMs));
    EXPECT_FALSE(store.RemoteExists("prj/dir/asked-$1$.dwg"));
  }
  {
    SCOPED_TRACE("取消同步 while the registration waits");
    Go(2);
    ASSERT_TRUE(testkit::WaitFor([&] { return Registrations() == 1; }, kEventTimeoutMs));
    const win::Hwnd dialog = SyncDialog();
    ASSERT_NE(dialog, win::kNoWindow);
    Click(dialog, ui::IDOK);
    EXPECT_TRUE(testkit::WaitFor([&] { return RunEnded(dialog); }, kPromptMs))
        << "取消同步 waited for the platform";
    ASSERT_TRUE(CloseSyncDialogAfterItsRun());
    ASSERT_TRUE(testkit::WaitFor([&] { return Answer("1").has_value(); }, kPromptMs));
  }
}

}  // namespace
