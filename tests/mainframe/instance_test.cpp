// The client program as real processes on one desktop: a second start finds the first
// by its window class and activates it; "-clear" and an address without the home marker
// start a second instance; a page instance cannot be found by a later start; the login page
// logs in through the program's own page extensions.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/app/atelion_app.h"
#include "client/app/client_restart.h"
#include "client/app/main_window_codes.h"
#include "client/mainframe/main_frame.h"
#include "platform/fs/folders.h"
#include "platform/profile/profile.h"
#include "platform/text/percent.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"
#include "testpeers/platform/platform_server.h"
#include "tests/mainframe/client_platform.h"

namespace {

namespace fs = std::filesystem;
namespace win = platform::win;

constexpr int kStartTimeoutMs = mainframe::testing::kClientEventTimeoutMs;
constexpr int kEndTimeoutMs = mainframe::testing::kClientEventTimeoutMs;

// The top-level windows of a class, or of one process.
std::vector<win::Hwnd> WindowsOf(const std::string& class_name, win::ProcessId process = 0) {
  std::vector<win::Hwnd> found;
  for (win::Hwnd hwnd : win::enum_windows()) {
    auto info = win::get_window_info(hwnd);
    if (info && info->class_name == class_name && (process == 0 || info->process == process))
      found.push_back(hwnd);
  }
  return found;
}

win::LResult Ignore(win::Hwnd, win::Uint, win::WParam, win::LParam) {
  return 0;
}

class InstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = mainframe::testing::StartClientPlatform();
    ASSERT_TRUE(server.ok()) << server.error().message;
    server_.emplace(std::move(server).value());
    // The user's copy of the settings names the test platform.
    ASSERT_TRUE(mainframe::testing::SetUserHomeUrl(server_->url("/")).ok());
  }

  testkit::ChildProcess Start(std::vector<std::string> arguments) {
    auto child = testkit::ChildProcess::Start(NIMBREL_PATH, arguments);
    EXPECT_TRUE(child.ok()) << child.error().message;
    return std::move(child).value();
  }

  // Closes a client by its main window and waits for its process to end cleanly.
  static void Close(testkit::ChildProcess& child, win::Hwnd hwnd) {
    ASSERT_TRUE(win::post_message(hwnd, win::WM_CLOSE, 0, 0).ok());
    EXPECT_EQ(child.Wait(kEndTimeoutMs), 0);
  }

  win::testing::TestDesktop desktop_;
  std::optional<testpeers::test_platform::PlatformServer> server_;
};

TEST_F(InstanceTest, SecondStartActivatesTheFirstUnlessItAsksForItsOwnWindow) {
  testkit::ChildProcess first = Start({});
  ASSERT_TRUE(testkit::WaitFor([&] { return WindowsOf(kMainFrameClassName).size() == 1; },
                               kStartTimeoutMs));
  const win::Hwnd main = WindowsOf(kMainFrameClassName).front();

  // Something else in front, the client minimised: a plain second start brings it back.
  win::CreateParams params;
  params.class_name = "OtherProgram";
  params.style = win::WS_VISIBLE;
  auto other = win::create_window(params, Ignore);
  ASSERT_TRUE(other.ok());
  win::set_foreground_window(other.value());
  win::show_window(main, win::SW_MINIMIZE);
  testkit::ChildProcess second = Start({});
  EXPECT_EQ(second.Wait(kStartTimeoutMs), 0);
  EXPECT_EQ(win::get_foreground_window(), main);
  EXPECT_FALSE(win::is_iconic(main));
  EXPECT_EQ(WindowsOf(kMainFrameClassName).size(), 1u);

  // An address with the home marker also goes to the running client.
  win::set_foreground_window(other.value());
  testkit::ChildProcess marked = Start({server_->url("/index.html?x=1&SSOType=HOME")});
  EXPECT_EQ(marked.Wait(kStartTimeoutMs), 0);
  EXPECT_EQ(win::get_foreground_window(), main);

  // "-clear": a second main window.
  testkit::ChildProcess clearing = Start({"-clear"});
  ASSERT_TRUE(testkit::WaitFor([&] { return WindowsOf(kMainFrameClassName).size() == 2; },
                               kStartTimeoutMs));
  Close(clearing, WindowsOf(kMainFrameClassName, clearing.pid()).at(0));

  // An address without the marker: a page instance with the framework's class, which a
  // later start does not find.
  testkit::ChildProcess page = Start({server_->url("/index.html?page=1")});
  ASSERT_TRUE(testkit::WaitFor(
      [&] { return WindowsOf(kDefaultFrameClassName, page.pid()).size() == 1; }, kStartTimeoutMs));
  EXPECT_EQ(WindowsOf(kMainFrameClassName), (std::vector<win::Hwnd>{main}));
  Close(page, WindowsOf(kDefaultFrameClassName, page.pid()).at(0));

  // Cleanup: a window that is gone already needs no destroying.
  (void)win::destroy_window(other.value());

  // A client started to replace the first (as a restart starts it) waits until the old
  // main window is gone instead of finding it and ending.
  ::setenv(kReplacedWindowVariable, std::to_string(main).c_str(), 1);
  testkit::ChildProcess replacing = Start({});
  ::unsetenv(kReplacedWindowVariable);
  // Its main thread's queue is made just before the wait, the first thing the client does:
  // once the queue's socket is on the desktop it is looking at the old window.
  const auto queue =
      platform::fs::desktop_folder() / "threads" / (std::to_string(replacing.pid()) + ".sock");
  ASSERT_TRUE(testkit::WaitFor([&] { return std::filesystem::exists(queue); }, kStartTimeoutMs));
  EXPECT_EQ(::waitpid(replacing.pid(), nullptr, WNOHANG), 0) << "the new client ended";
  EXPECT_EQ(WindowsOf(kMainFrameClassName), (std::vector<win::Hwnd>{main}));

  // The end of the desktop session closes the first client cleanly; the new one takes
  // over.
  ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
  EXPECT_EQ(first.Wait(kEndTimeoutMs), 0);
  EXPECT_FALSE(win::is_window(main));
  ASSERT_TRUE(
      testkit::WaitFor([&] { return WindowsOf(kMainFrameClassName, replacing.pid()).size() == 1; },
                       kStartTimeoutMs));
  Close(replacing, WindowsOf(kMainFrameClassName, replacing.pid()).at(0));
}

// Whether a child has ended, without reaping it (its holder does that).
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t name_end = line.rfind(')');
  return name_end == std::string::npos || line.compare(name_end + 1, 3, " Z ") == 0;
}

// Two clients started at the same moment: neither has a main window yet when the other
// checks, and still only one runs; the other brings it to the front and ends.
TEST_F(InstanceTest, TwoStartsAtTheSameMomentLeaveOneClient) {
  testkit::ChildProcess first = Start({});
  testkit::ChildProcess second = Start({});
  ASSERT_TRUE(
      testkit::WaitFor([&] { return Ended(first.pid()) || Ended(second.pid()); }, kStartTimeoutMs))
      << "both clients run";
  testkit::ChildProcess& ended = Ended(first.pid()) ? first : second;
  testkit::ChildProcess& running = Ended(first.pid()) ? second : first;
  EXPECT_EQ(ended.Wait(kEndTimeoutMs), 0);
  ASSERT_TRUE(testkit::WaitFor(
      [&] { return WindowsOf(kMainFrameClassName, running.pid()).size() == 1; }, kStartTimeoutMs));
  EXPECT_EQ(WindowsOf(kMainFrameClassName).size(), 1u);
  EXPECT_EQ(win::get_foreground_window(), WindowsOf(kMainFrameClassName).front());
  Close(running, WindowsOf(kMainFrameClassName).front());
}

// A restart (here the options' cache clear) whose program file has gone meanwhile, as when
// the program was removed under the running client: the client stays, and its person is
// told why, instead of a client that closes and leaves nothing.
TEST_F(InstanceTest, ARestartWhoseProgramCannotStartLeavesTheClientRunningWithABox) {
  const fs::path folder = desktop_.folder() / "program";
  fs::create_directories(folder);
  const fs::path program = folder / "nimbrel";
  std::error_code ec;
  // A second name of the build's program where the file system allows, else a copy.
  fs::create_hard_link(NIMBREL_PATH, program, ec);
  if (ec)
    fs::copy_file(NIMBREL_PATH, program);
  fs::copy_file(fs::path(NIMBREL_PATH).parent_path() / "Splash.png", folder / "Splash.png", ec);
  const fs::path rules = desktop_.folder() / "person.rules";
  const fs::path transcript = desktop_.folder() / "person.transcript";
  std::ofstream(rules) << "transcript " << transcript.string() << "\n"
                       << "dialog #178 => click 1007\n"
                       << "box-containing 无法重新启动 => IDOK\n";
  auto started = testkit::ChildProcess::Start(program.string(), {"--user", rules.string()});
  ASSERT_TRUE(started.ok()) << started.error().message;
  testkit::ChildProcess client = std::move(started).value();
  ASSERT_TRUE(testkit::WaitFor(
      [&] { return WindowsOf(kMainFrameClassName, client.pid()).size() == 1; }, kStartTimeoutMs));
  const win::Hwnd main = WindowsOf(kMainFrameClassName, client.pid()).front();
  fs::remove(program);

  ASSERT_TRUE(win::post_message(main, win::WM_COMMAND, ID_OPTIONS, 0).ok());
  const auto told = [&] {
    const std::string text = testkit::ReadFileBytes(transcript);
    return text.find("无法重新启动[" + program.string() + "]") != std::string::npos;
  };
  ASSERT_TRUE(testkit::WaitFor([&] { return told() || Ended(client.pid()); }, kStartTimeoutMs));
  EXPECT_TRUE(told()) << "the client closed without a word";
  // A round trip through its window: it handled what was queued after the box and is there.
  win::send_message(main, win::WM_NULL, 0, 0);
  EXPECT_TRUE(win::is_window(main));
  EXPECT_FALSE(Ended(client.pid()));
  EXPECT_EQ(WindowsOf(kMainFrameClassName), (std::vector<win::Hwnd>{main}));
  Close(client, main);
}

// The program's own page extensions: its login page (given as the start address) logs in,
// and the login reaches the user's copy of the settings.
TEST_F(InstanceTest, TheProgramsLoginPageLogsIn) {
  constexpr platform::text::PercentEncoding kQuery{platform::text::kUrlUnreserved};
  const std::string login = R"({"SessionKey":"S-9","LoginName":"li","UserId":9,"IsSavedPass":0})";
  const std::string app = R"({"AtelionAppVer":"","SynStandardDocumentFileVerNum":0})";
  testkit::ChildProcess client = Start(
      {server_->url("/login.html?login=" + platform::text::percent_encode(login, kQuery) +
                    "&app=" + platform::text::percent_encode(app, kQuery) + "&SSOType=HOME")});
  std::string report;
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        auto requests = server_->requests();
        for (const auto& request : requests.ok()
                                       ? requests.value()
                                       : std::vector<testpeers::test_platform::RecordedRequest>{})
          if (request.path == "/__login_answer")
            report = request.query;
        return !report.empty();
      },
      kStartTimeoutMs));
  EXPECT_EQ(report, "answer=ok&name=li&passGiven=false&saved=false&chrome=true");
  CAtelionApp reader;
  EXPECT_EQ(platform::profile::get_string(reader.UserIniPath(), "UserInfo", "SessionKey", "", 1024),
            "S-9");
  ASSERT_TRUE(testkit::WaitFor([&] { return WindowsOf(kMainFrameClassName).size() == 1; },
                               kStartTimeoutMs));
  Close(client, WindowsOf(kMainFrameClassName).front());
}

}  // namespace
