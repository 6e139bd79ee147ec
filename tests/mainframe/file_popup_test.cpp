// A page's file link ("&FileName=" in a pop-up's address) with real Chromium: from a page
// of the platform the file is downloaded and opened, from a foreign page nothing is
// fetched; no window opens either way.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "client/app/atelion_app.h"
#include "client/mainframe/client_window.h"
#include "platform/shell/shell.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "testkit/child_process.h"
#include "testpeers/platform/platform_server.h"
#include "tests/mainframe/client_platform.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
using mainframe::testing::EvaluateInView;
using mainframe::testing::PumpClientMessages;
using mainframe::testing::PumpUntil;
namespace win = platform::win;
using namespace std::chrono_literals;

// Runs the client window inside the test process against a local test platform and drives its page
// by script. SetUp publishes a small PDF, points the shared application object at the platform and
// at folders of the test desktop, then creates the window. The test opens links from the page and
// judges the result by the shell recorder, the platform's request log and the browser count. Since
// the application object outlives the fixture, TearDown clears the values written to it.
class FilePopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    auto server = mainframe::testing::StartClientPlatform();
    ASSERT_TRUE(server.ok()) << server.error().message;
    server_.emplace(std::move(server).value());
    testpeers::test_platform::Reply file;
    file.body = "%PDF-1.4 notes";
    ASSERT_TRUE(server_->set_reply("GET", "/files/notes.pdf", file).ok());
    CAtelionApp& app = TheApp();
    app.UpdateSession([&](SessionValues& session) { session.m_strHomeUrl = server_->url("/"); });
    app.m_strCacheDir = (desktop_.folder() / "cache").string();
    app.UpdateSession([&](SessionValues& session) {
      session.m_strWorkFolder = (desktop_.folder() / "work").string();
    });
    fs::create_directories(app.Session().m_strWorkFolder);
    auto window = CreateClientWindow(app);
    ASSERT_TRUE(window.ok()) << window.error().message;
    window_ = std::move(window).value();
    // The browser comes into being only while messages are pumped, and the test's scripts need it.
    ASSERT_TRUE(PumpUntil([&] { return View().GetBrowser() != nullptr; }));
  }
  void TearDown() override {
    // The window goes first, while the session values, platform and desktop it uses still exist;
    // after a SetUp that failed early this is a null reset.
    window_.reset();
    PumpClientMessages();
    CAtelionApp& app = TheApp();
    app.UpdateSession([](SessionValues& session) { session.m_strHomeUrl.clear(); });
    app.m_strCacheDir.clear();
    app.UpdateSession([](SessionValues& session) { session.m_strWorkFolder.clear(); });
    app.m_strRequestUrl->clear();
    app.m_strRequestTitle->clear();
  }
  CAtelionView& View() { return *window_->frame->GetActiveView(); }
  Json::Value Evaluate(const std::string& script) { return EvaluateInView(View(), script); }
  // Evaluates the script anew on each round; the JSON type must match too, so a script still
  // yielding false does not equal "complete".
  bool WaitForValue(const std::string& script, const Json::Value& expected) {
    return PumpUntil([&] { return Evaluate(script) == expected; });
  }
  std::string Link() const { return server_->url("/files/notes.pdf?Id=3&FileName=notes.pdf"); }

  win::testing::TestDesktop desktop_;
  ui::ScriptedUser user_;
  ui::ScopedUser installed_{&user_};
  platform::shell::ShellRecorder shell_;
  std::optional<testpeers::test_platform::PlatformServer> server_;
  std::unique_ptr<CClientWindow> window_;
};

TEST_F(FilePopupTest, APlatformPageGetsItsFileOpenedAForeignPageNothing) {
  ASSERT_TRUE(WaitForValue("document.readyState", Json::Value("complete")));
  // The trailing 1 makes the script's result a plain number instead of a window object.
  Evaluate("window.opened = window.open('" + Link() + "'); 1");
  ASSERT_TRUE(PumpUntil([&] { return !shell_.opens().empty(); }));
  EXPECT_EQ(fs::path(shell_.opens()[0].file).filename(), "notes.pdf");
  // After the download this holds the path of the local file, not the link's address.
  EXPECT_EQ(TheApp().m_strRequestUrl, shell_.opens()[0].file);
  EXPECT_EQ(View().GetClient()->BrowserCount(), 1) << "no window for a file";

  // The same link from a page of another origin (the same server under another name).
  ASSERT_TRUE(server_->clear_requests().ok());
  const std::string foreign = "http://localhost:" + std::to_string(server_->port()) + "/";
  Evaluate("location.href = '" + foreign + "'; 1");
  // Yields false while the old page is still there, then the new page's readyState, so the old
  // page's "complete" cannot end the wait.
  ASSERT_TRUE(WaitForValue("location.href === '" + foreign + "' && document.readyState",
                           Json::Value("complete")));
  Evaluate("window.opened = window.open('" + Link() + "'); 1");
  // A refused pop-up may show as null or as a closed window; waiting for either puts the checks
  // below after the decision.
  ASSERT_TRUE(WaitForValue("window.opened === null || window.opened.closed", true));
  PumpClientMessages();
  // The recorder was not emptied, so the one entry is the first link's; the request log was, so it
  // covers only the foreign page.
  EXPECT_EQ(shell_.opens().size(), 1u);
  EXPECT_FALSE(server_->saw_request("/files/notes.pdf"));
  EXPECT_EQ(View().GetClient()->BrowserCount(), 1);
}

}  // namespace
