// The client's browser in the real `nimbrel` on the test platform: Chromium killed (SIGKILL)
// is started again with the platform's page, and a next start hands over to a client that
// works; Chromium that keeps dying is told to the person and the client ends, so that the
// next start is a client of its own; a page's window.close() leaves the main view its page,
// from the platform's page and from another host's; a TMPDIR of 200 characters still gives
// the page; and Chromium that cannot start is told with its own reason.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/mainframe/client_platform.h"
#include "tests/mainframe/client_process.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEventTimeoutMs = mainframe::testing::kClientEventTimeoutMs;

class BrowserEndTest : public mainframe::testing::ClientProcessTest {
 protected:
  // The platform with requests.html, the client started with the environment's `set`.
  void StartClientOnThePlatform(const std::vector<std::pair<std::string, std::string>>& set = {}) {
    StartPlatform();
    WriteSettings();
    StartClient({}, set);
  }
  size_t Logins() { return Answers("login").size(); }
  bool LoggedIn(size_t times) {
    return testkit::WaitFor([&] { return Logins() >= times; }, kEventTimeoutMs);
  }
  // Another start of the client, as the person starts it: its exit code.
  int StartAgain() {
    testkit::ChildOptions options;
    options.end = testkit::ChildEnd::kTerminate;
    options.error_file = desktop_.folder() / "again.stderr";
    auto again = testkit::ChildProcess::Start(
        NIMBREL_PATH, {"--user", (desktop_.folder() / "nimbrel").string()}, options);
    EXPECT_TRUE(again.ok()) << again.error().message;
    return again.ok() ? again.value().Wait(kEventTimeoutMs) : -1;
  }
  void EndTheSession() {
    ASSERT_EQ(::kill(client_->pid(), SIGTERM), 0);
    EXPECT_EQ(WaitForClient(), 0) << Transcript() << Stderr();
  }
};

TEST_F(BrowserEndTest, AKilledChromiumIsStartedAgainAndTheNextStartHandsOverToAWorkingClient) {
  StartClientOnThePlatform();
  ASSERT_TRUE(LoggedIn(1)) << Stderr();
  const pid_t browser = BrowserProcess();
  ASSERT_GT(browser, 0);
  ASSERT_EQ(::kill(browser, SIGKILL), 0);
  // The platform's page again, in a new Chromium: it logs in as at the start.
  ASSERT_TRUE(LoggedIn(2)) << Transcript() << Stderr();
  EXPECT_NE(BrowserProcess(), browser);
  EXPECT_GT(BrowserProcess(), 0);
  EXPECT_EQ(StartAgain(), 0);
  EXPECT_FALSE(ClientEnded());
  EXPECT_EQ(Transcript(), "");
  EndTheSession();
}

TEST_F(BrowserEndTest, AChromiumThatKeepsDyingIsToldAndTheNextStartIsAClientOfItsOwn) {
  StartClientOnThePlatform();
  ASSERT_TRUE(LoggedIn(1)) << Stderr();
  // Each Chromium the client starts is killed as soon as it is there.
  std::set<pid_t> killed;
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        if (ClientEnded())
          return true;
        const pid_t browser = BrowserProcess();
        if (browser > 0 && killed.insert(browser).second)
          ::kill(browser, SIGKILL);
        return false;
      },
      kEventTimeoutMs))
      << killed.size() << " browsers killed, and the client lives on";
  EXPECT_EQ(WaitForClient(), 1);
  EXPECT_NE(Transcript().find("浏览器意外结束"), std::string::npos) << Transcript();
  // No main window is left to hand over to: the next start shows the page itself.
  StartClient();
  EXPECT_TRUE(LoggedIn(2)) << Stderr();
  EndTheSession();
}

TEST_F(BrowserEndTest, WindowCloseFromThePlatformsPageOrAForeignOneLeavesTheMainView) {
  StartPlatform(fs::path(mainframe::testing::kTestPages) / "closer.html");
  WriteSettings();
  StartClient();
  EXPECT_TRUE(testkit::WaitFor([&] { return Answers("alive").size() >= 2; }, kEventTimeoutMs))
      << Stderr();
  EXPECT_EQ(Answers("loaded"), (std::vector<std::string>{"platform", "foreign"}));
  EXPECT_EQ(Answers("alive"), (std::vector<std::string>{"platform", "foreign"}));
  EndTheSession();
}

TEST_F(BrowserEndTest, TheClientShowsItsPageWithATmpdirOf200Characters) {
  fs::path deep = desktop_.folder() / "t";
  deep += std::string(200 - deep.string().size(), 'x');
  ASSERT_EQ(deep.string().size(), 200u);
  fs::create_directories(deep);
  StartClientOnThePlatform({{"TMPDIR", deep.string()}});
  EXPECT_TRUE(LoggedIn(1)) << Transcript() << Stderr();
  EndTheSession();
}

TEST_F(BrowserEndTest, AChromiumThatCannotStartIsToldWithItsReason) {
  // A window of its own on a display no X server serves: Chromium ends at its start.
  constexpr const char* kDisplay = ":97";
  ASSERT_FALSE(fs::exists("/tmp/.X11-unix/X97"));
  StartClientOnThePlatform({{"ATELION_BROWSER_HEADED", "1"}, {"DISPLAY", kDisplay}});
  EXPECT_EQ(WaitForClient(), 1) << Stderr();
  const std::string transcript = Transcript();
  EXPECT_NE(transcript.find("浏览器无法启动"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("Missing X server"), std::string::npos) << transcript;
  EXPECT_EQ(Logins(), 0u);
}

}  // namespace
