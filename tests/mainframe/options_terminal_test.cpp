// The client's options dialog as a person meets it when no server address is known: at a
// terminal (a pseudo-terminal here) it is asked there, and what the person types there
// becomes the user's settings; without a terminal, or in the background of a shell, it ends
// at once and says so, and so does the client, which reached no server (real processes,
// real Chromium, the test platform).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "client/app/atelion_app.h"
#include "platform/profile/profile.h"
#include "platform/win/test_desktop.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"
#include "testkit/terminal_child.h"
#include "testkit/terminal_shell.h"
#include "testpeers/platform/platform_server.h"
#include "tests/mainframe/client_platform.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr int kEventTimeoutMs = mainframe::testing::kClientEventTimeoutMs;
constexpr std::chrono::milliseconds kScreenTimeout{kEventTimeoutMs};
constexpr char kOptionsPrompt[] = "[软件选项] (Enter: 确定) > ";
constexpr char kVersionPath[] = "/TLWeb/api/DesignTemplate/GetServerPlatVersion";

class OptionsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = mainframe::testing::StartClientPlatform();
    ASSERT_TRUE(server.ok()) << server.error().message;
    server_.emplace(std::move(server).value());
  }
  // A [Setting] value of the user's copy of "ClientUser.ini".
  std::string UserSetting(const char* key) const {
    CAtelionApp app;
    std::string folder;
    app.GetAppDataFolder(folder);
    return platform::profile::get_string(folder + kClientUserIniName, "Setting", key, "", 1024);
  }

  platform::win::testing::TestDesktop desktop_;
  std::optional<testpeers::test_platform::PlatformServer> server_;
};

// What the screen showed up to `end`; fails the test when `end` never came.
std::string Screen(testkit::TerminalChild& client, const std::string& end) {
  const std::string shown = client.ReadUntil(end, kScreenTimeout);
  EXPECT_THAT(shown, HasSubstr(end));
  return shown;
}

// The person chooses the work folder through its button's folder question, types the
// server's address (the scheme is the dialog's) and presses Enter.
void AnswerTheOptions(testkit::TerminalChild& client, const fs::path& work,
                      const std::string& address) {
  ASSERT_TRUE(client.Type("1005\n").ok());
  Screen(client, "[选择工作文件夹] folder (empty: cancel) > ");
  ASSERT_TRUE(client.Type(work.string() + "\n").ok());
  Screen(client, kOptionsPrompt);
  ASSERT_TRUE(client.Type("1010 " + address + "\n").ok());
  Screen(client, kOptionsPrompt);
  ASSERT_TRUE(client.Type("\n").ok());
}

// The person chooses the work folder through its button's folder question, types the
// server's address (the scheme is the dialog's) and presses Enter: the server is asked
// for its version and the options are the user's from then on.
TEST_F(OptionsDialogTest, AtATerminalThePersonSetsTheServerAndTheWorkFolder) {
  const fs::path work = desktop_.folder() / "work";
  fs::create_directories(work);
  const std::string home = server_->url("/");
  const std::string address = home.substr(home.find("://") + 3);

  auto started = testkit::TerminalChild::Start(NIMBREL_PATH, {});
  ASSERT_TRUE(started.ok()) << started.error().message;
  testkit::TerminalChild client = std::move(started).value();
  const std::string shown = Screen(client, kOptionsPrompt);
  for (const char* line : {"[软件选项] dialog", "  http://\r\n", "  1010 edit: \r\n",
                           "  1062 [ ] 启用SSL", "  1004 edit:  (read-only)", "  1005 button ...",
                           "  1058 [x] 文件修改之后弹出气泡提醒", "  1 button 确定 (default)"})
    EXPECT_THAT(shown, HasSubstr(line));
  EXPECT_THAT(shown, ::testing::Not(HasSubstr("1065")));  // a hidden check box

  AnswerTheOptions(client, work, address);

  EXPECT_TRUE(testkit::WaitFor([&] { return UserSetting("HomeUrl") == home; }, kEventTimeoutMs))
      << UserSetting("HomeUrl");
  EXPECT_EQ(UserSetting("WorkPath"), work.string());
  EXPECT_TRUE(server_->saw_request(kVersionPath));
  ASSERT_EQ(::kill(client.pid(), SIGTERM), 0);
  EXPECT_EQ(client.Wait(kScreenTimeout), 0);
}

// The session ends while the server is asked for its version: the question it stopped
// blames no server, no box waits for the person, and the client ends by itself.
TEST_F(OptionsDialogTest, TheSessionsEndDuringTheProbeAsksNothingAboutTheServer) {
  testpeers::test_platform::Reply silent;
  silent.delay_ms = 120000;  // far beyond the test
  ASSERT_TRUE(server_->set_reply("GET", kVersionPath, silent).ok());
  const fs::path work = desktop_.folder() / "work";
  fs::create_directories(work);
  const std::string home = server_->url("/");

  auto started = testkit::TerminalChild::Start(NIMBREL_PATH, {});
  ASSERT_TRUE(started.ok()) << started.error().message;
  testkit::TerminalChild client = std::move(started).value();
  Screen(client, kOptionsPrompt);
  AnswerTheOptions(client, work, home.substr(home.find("://") + 3));
  ASSERT_TRUE(
      testkit::WaitFor([&] { return server_->saw_request(kVersionPath); }, kEventTimeoutMs));
  ASSERT_EQ(::kill(client.pid(), SIGTERM), 0);
  EXPECT_EQ(client.Wait(kScreenTimeout), 0);
  const std::string rest = client.ReadUntil("\x01", std::chrono::milliseconds(100));
  EXPECT_THAT(rest, ::testing::Not(HasSubstr("无法访问"))) << rest;
}

// What the client wrote to standard error, run with nobody to answer; its exit code.
int RunWithNobody(const fs::path& errors, std::string* said) {
  testkit::ChildOptions options;
  options.input = testkit::ChildInput::kNull;
  options.error_file = errors;
  auto child = testkit::ChildProcess::Start(NIMBREL_PATH, {}, options);
  EXPECT_TRUE(child.ok()) << child.error().message;
  if (!child.ok())
    return -1;
  const int code = child.value().Wait(kEventTimeoutMs);
  *said = testkit::ReadFileBytes(errors);
  return code;
}

// With nobody to answer, the options dialog is cancelled at once: the client ends as one
// that reached no server, and standard error says how the dialog ended and why it ended.
TEST_F(OptionsDialogTest, WithoutATerminalTheOptionsDialogEndsAtOnceAndSaysSo) {
  std::string said;
  EXPECT_EQ(RunWithNobody(desktop_.folder() / "nimbrel.stderr", &said), 1);
  EXPECT_THAT(said, HasSubstr("[软件选项] dialog, nobody to answer it => IDCANCEL\n"));
  EXPECT_THAT(said, HasSubstr("nimbrel: no server address (HomeUrl) is set"));
  EXPECT_EQ(UserSetting("HomeUrl"), "");
}

// A server that does not answer: the box that asks whether to set it again is on standard
// error with its answer, the options it opens are cancelled, and the client ends saying
// which server it did not reach.
TEST_F(OptionsDialogTest, WithoutATerminalAnUnreachableServerEndsTheClientAndSaysWhich) {
  // The test platform's port once it is gone: nobody answers there.
  const std::string home = server_->url("/");
  server_.reset();
  ASSERT_TRUE(mainframe::testing::SetUserHomeUrl(home).ok());
  std::string said;
  EXPECT_EQ(RunWithNobody(desktop_.folder() / "nimbrel.stderr", &said), 1);
  EXPECT_THAT(said, HasSubstr("[Atelion] 无法访问[" + home +
                              "]服务器，请检查服务是否正确，"
                              "是否重新设置？ => IDYES\n"));
  EXPECT_THAT(said, HasSubstr("[软件选项] dialog, nobody to answer it => IDCANCEL\n"));
  EXPECT_THAT(said, HasSubstr("nimbrel: the server " + home + " did not answer\n"));
}

// Started in the background of an interactive shell, which waits for it while the next line
// waits in the terminal: the client asks nothing at the terminal (its dialog takes the
// unattended answer and says so) and is never stopped for reading it.
TEST_F(OptionsDialogTest, InTheBackgroundOfAShellTheClientAsksNothingAtTheTerminal) {
  auto started = testkit::TerminalShell::Start();
  ASSERT_TRUE(started.ok()) << started.error().message;
  testkit::TerminalShell shell = std::move(started).value();
  std::string shown;
  EXPECT_EQ(shell.RunPasted("'" NIMBREL_PATH "' & wait $!", kScreenTimeout, &shown), 1) << shown;
  EXPECT_THAT(shown, HasSubstr("[软件选项] dialog, nobody to answer it => IDCANCEL"));
  EXPECT_THAT(shown, HasSubstr("nimbrel: no server address (HomeUrl) is set"));
  EXPECT_THAT(shown, ::testing::Not(HasSubstr("Stopped")));
  EXPECT_THAT(shown, ::testing::Not(HasSubstr("1010 edit")));  // the dialog was not listed
}

}  // namespace
