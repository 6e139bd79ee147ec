// The main frame's rows of the document commands and of the pending uploads, without the
// browser engine: 32881 posted twice runs one sync, and WM_CLIENT_COMMAND 101 opens the
// current document.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "client/app/atelion_app.h"
#include "client/files/sync_resources.h"
#include "client/files/testing/sync_closer.h"
#include "client/mainframe/client_window.h"
#include "client/mainframe/mainframe_ids.h"
#include "client/transfer/testing/transfer_fixture.h"
#include "platform/shell/shell.h"
#include "platform/text/base64.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "testkit/child_process.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace win = platform::win;
using namespace mainframe;

constexpr int kSyncWaitMs = 60000;

void Pump() {
  win::Msg msg;
  while (win::peek_message(&msg, win::PM_REMOVE)) {
    if (msg.message != win::WM_QUIT)
      win::dispatch_message(msg);
  }
}

class MainFrameExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSyncResources();
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    CAtelionApp& app = TheApp();
    app.m_strWorkFolder = (desktop_.folder() / "work").string();
    fs::create_directories(app.m_strWorkFolder);
    auto window = CreateClientWindow(app);
    ASSERT_TRUE(window.ok()) << window.error().message;
    window_ = std::move(window).value();
  }
  void TearDown() override {
    window_.reset();
    Pump();
    CAtelionApp& app = TheApp();
    app.ClearMonitoredFiles();
    app.m_strWorkFolder.clear();
    app.m_strRequestUrl.clear();
  }
  win::Hwnd Frame() { return window_->frame->hwnd(); }

  win::testing::TestDesktop desktop_;
  ui::ScriptedUser user_;
  ui::ScopedUser installed_{&user_};
  std::unique_ptr<CClientWindow> window_;
};

TEST_F(MainFrameExchangeTest, ThePendingSyncPostedTwiceQuicklyRunsOnce) {
  auto platformServer = testpeers::test_platform::PlatformServer::start();
  ASSERT_TRUE(platformServer.ok()) << platformServer.error().message;
  nsFTP::testing::CTransferFixture store;
  std::string why;
  ASSERT_TRUE(store.Start(nsFTP::testing::EServer::kPyftpdlib, why)) << why;
  CAtelionApp& app = TheApp();
  auto entry = std::make_unique<OSSFileInfo>();
  entry->m_strWatchPath = "a.dwg";
  entry->m_strLocalPath = (fs::path(app.m_strWorkFolder) / "a.dwg").string();
  std::ofstream(entry->m_strLocalPath) << "changed drawing";
  entry->m_strRemotePath = "项目/a.dwg";
  entry->m_bModified = 1;
  entry->m_bRegisterOnServer = 0;
  entry->m_nTransferType = 1;
  entry->m_strEngineService = platformServer.value().url("/tlweb/api/DesignEngine");
  entry->m_strServer = platform::text::base64_encode("127.0.0.1");
  entry->m_strUserId = platform::text::base64_encode(store.m_peer->user);
  entry->m_strPassword = platform::text::base64_encode(store.m_peer->password);
  entry->m_nServerPort = store.m_peer->port;
  app.AddMonitoredFile(std::move(entry));
  ASSERT_TRUE(app.GetModifiedFileCount());

  files::testing::CSyncDialogCloser closer(user_,
                                           [&](int) { return store.RemoteExists("项目/a.dwg"); });
  ASSERT_TRUE(win::post_message(Frame(), win::WM_COMMAND, ID_SYNC_PENDING, 0).ok());
  ASSERT_TRUE(win::post_message(Frame(), win::WM_COMMAND, ID_SYNC_PENDING, 0).ok());
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        Pump();
        std::lock_guard lock(app.m_MonitorLock);
        return app.m_MonitorFiles.front()->m_bModified == 0;
      },
      kSyncWaitMs));
  Pump();
  EXPECT_EQ(closer.Shown(), 1);
  EXPECT_EQ(store.Remote("项目/a.dwg"), "changed drawing");
  EXPECT_EQ(app.m_bChangeReported, 0);
}

// A copy saved again while the run uploads (after its own upload began) keeps its flag,
// and the reminder comes again; the copy whose bytes went up is unflagged.
TEST_F(MainFrameExchangeTest, ASaveDuringThePendingRunStaysFlaggedWithAReminder) {
  auto platformServer = testpeers::test_platform::PlatformServer::start();
  ASSERT_TRUE(platformServer.ok()) << platformServer.error().message;
  nsFTP::testing::CTransferFixture store;
  std::string why;
  ASSERT_TRUE(store.Start(nsFTP::testing::EServer::kPyftpdlib, why)) << why;
  CAtelionApp& app = TheApp();
  app.StartFolderWatch();
  for (const char* name : {"a.dwg", "c.dwg"}) {
    auto entry = std::make_unique<OSSFileInfo>();
    entry->m_strWatchPath = name;
    entry->m_strLocalPath = (fs::path(app.m_strWorkFolder) / name).string();
    std::ofstream(entry->m_strLocalPath) << "changed " << name;
    entry->m_strRemotePath = std::string("项目/") + name;
    entry->m_bModified = 1;
    entry->m_bRegisterOnServer = 0;
    entry->m_nTransferType = 1;
    entry->m_strEngineService = platformServer.value().url("/tlweb/api/DesignEngine");
    entry->m_strServer = platform::text::base64_encode("127.0.0.1");
    entry->m_strUserId = platform::text::base64_encode(store.m_peer->user);
    entry->m_strPassword = platform::text::base64_encode(store.m_peer->password);
    entry->m_nServerPort = store.m_peer->port;
    app.AddMonitoredFile(std::move(entry));
  }
  ASSERT_TRUE(app.GetModifiedFileCount());
  const fs::path a = fs::path(app.m_strWorkFolder) / "a.dwg";

  // Saved again once its first bytes are on the server; the dialog closes only after.
  bool saved = false;
  files::testing::CSyncDialogCloser closer(user_, [&](int) {
    if (!saved && store.RemoteExists("项目/a.dwg")) {
      std::ofstream(a, std::ios::app) << ", saved again";
      saved = true;
    }
    return saved && store.RemoteExists("项目/c.dwg");
  });
  ASSERT_TRUE(win::post_message(Frame(), win::WM_COMMAND, ID_SYNC_PENDING, 0).ok());
  auto flagged = [&] {
    std::vector<std::string> names;
    std::lock_guard lock(app.m_MonitorLock);
    for (const auto& entry : app.m_MonitorFiles)
      if (entry->m_bModified)
        names.push_back(entry->m_strWatchPath);
    return names;
  };
  // The run is over once c.dwg is unflagged: the command has returned.
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        Pump();
        const std::vector<std::string> names = flagged();
        return std::find(names.begin(), names.end(), "c.dwg") == names.end();
      },
      kSyncWaitMs));
  EXPECT_EQ(closer.Shown(), 1);
  EXPECT_EQ(flagged(), std::vector<std::string>{"a.dwg"});
  EXPECT_EQ(window_->frame->OpenReminderCount(), 1);
  EXPECT_EQ(store.Remote("项目/a.dwg"), "changed a.dwg");
  EXPECT_EQ(app.m_bChangeReported, 1);
  EXPECT_TRUE(window_->frame->status_bar().find_pane(kPaneSync)->animating);
  app.StopFolderWatch();
}

TEST_F(MainFrameExchangeTest, TheDocumentCodesRunTheirOperations) {
  platform::shell::ShellRecorder shell;
  const fs::path document = desktop_.folder() / "说明.docx";
  std::ofstream(document) << "text";
  TheApp().m_strRequestUrl = document.string();
  for (win::WParam code : {CLCMD_OPEN_CURFILE, CLCMD_VIEW_CURFILE})
    EXPECT_EQ(win::send_message(Frame(), WM_CLIENT_COMMAND, code, 0), 0);
  ASSERT_EQ(shell.opens().size(), 2u);
  EXPECT_EQ(shell.opens()[0].file, document.string());
  // Not for the palette or Revit: insert and reference change nothing.
  for (win::WParam code : {CLCMD_INSERT_CURFILE, CLCMD_REF_CURFILE})
    EXPECT_EQ(win::send_message(Frame(), WM_CLIENT_COMMAND, code, 0), 0);
  EXPECT_EQ(shell.opens().size(), 2u);
}

}  // namespace
