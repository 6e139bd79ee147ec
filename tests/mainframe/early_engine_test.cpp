// The browser engine started during the splash: the view takes it over and shows the
// start page with it; the cache folder it lives in is removed only after it has ended;
// a client that the splash ends leaves no Chromium process behind (real processes).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/app/atelion_app.h"
#include "client/mainframe/browser/early_engine.h"
#include "client/mainframe/client_window.h"
#include "platform/fs/folders.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/web/chromium_process.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"
#include "testpeers/platform/platform_server.h"
#include "tests/mainframe/client_platform.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace win = platform::win;
using namespace std::chrono_literals;

constexpr int kEventTimeoutMs = mainframe::testing::kClientEventTimeoutMs;
constexpr int kEndTimeoutMs = mainframe::testing::kClientEventTimeoutMs;

// Live processes whose command line names `profile` as Chromium's user data folder
// (zombies have no command line); with `browserOnly`, only the browser process itself.
std::vector<pid_t> ChromiumWithProfile(const fs::path& profile, bool browserOnly = false) {
  const std::string flag = "--user-data-dir=" + profile.string();
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const std::string text = testkit::ReadFileBytes(entry.path() / "cmdline");
    std::vector<std::string> args;
    std::string arg;
    for (char c : text) {
      if (c == '\0') {
        args.push_back(arg);
        arg.clear();
      } else {
        arg += c;
      }
    }
    bool named = false;
    bool browser = false;
    for (const auto& a : args) {
      named = named || a == flag;
      browser = browser || a == "--remote-debugging-pipe";
    }
    if (named && (browser || !browserOnly))
      found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

void Pump() {
  win::Msg msg;
  while (win::peek_message(&msg, win::PM_REMOVE))
    if (msg.message != win::WM_QUIT)
      win::dispatch_message(msg);
}

bool PageShown(testpeers::test_platform::PlatformServer& server) {
  return server.saw_request("/__page_shown");
}

// Forwards the splash's reports to the early engine and notes its process at each.
class WatchedEngine final : public CStartupObserver {
 public:
  explicit WatchedEngine(CEarlyEngine& engine) : m_engine(engine) {}
  void OnSplashShown() override {
    m_engine.OnSplashShown();
    shown = m_engine.ProcessId();
  }
  void OnBrowserCacheRemoving() override {
    removed = m_engine.ProcessId();
    m_engine.OnBrowserCacheRemoving();
    // What still runs of it while the folder is removed.
    leftOver = removed > 0 ? platform::web::live_group_members(removed).size() : 0;
    afterRemoval = m_engine.ProcessId();
  }
  void OnServerAnswered() override {
    m_engine.OnServerAnswered();
    answered = m_engine.ProcessId();
  }
  pid_t shown = -1, removed = -1, afterRemoval = -1, answered = -1;
  size_t leftOver = 0;

 private:
  CEarlyEngine& m_engine;
};

class EarlyEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = mainframe::testing::StartClientPlatform();
    ASSERT_TRUE(server.ok()) << server.error().message;
    server_.emplace(std::move(server).value());
  }
  void SetHome(const std::string& home) {
    ASSERT_TRUE(mainframe::testing::SetUserHomeUrl(home).ok());
  }
  // A person who answers Yes to setting the options anew and then keeps the options dialog
  // up: what they wait for never shows.
  std::string HoldingRules() const {
    const fs::path rules = desktop_.folder() / "person.rules";
    std::ofstream(rules) << "box-containing 是否重新设置？ => IDYES\n"
                         << "dialog 软件选项 => wait 1059 永不出现\n";
    return rules.string();
  }

  win::testing::TestDesktop desktop_;
  std::optional<testpeers::test_platform::PlatformServer> server_;
  const fs::path cache_ = CAtelionApp::GetBrowserCacheFolder();
};

TEST_F(EarlyEngineTest, ViewShowsTheStartPageWithTheEngineStartedDuringTheSplash) {
  ui::ScriptedUser user;
  user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
  ui::ScopedUser installed(&user);
  SetHome(server_->url("/"));
  // The first start finds older pages in the cache than the server's: the cache goes;
  // the second finds the same pages and keeps its engine from the splash's start on.
  for (bool first : {true, false}) {
    SCOPED_TRACE(first ? "first start" : "second start");
    fs::create_directories(cache_);
    std::ofstream(cache_ / "marker") << "cached";
    ASSERT_TRUE(server_->clear_requests().ok());
    CAtelionApp app;
    app.m_exeFilePath = platform::fs::program_files_x86_folder() / "Atelion" / "Nimbrel.exe";
    CEarlyEngine engine(app);
    WatchedEngine watched(engine);
    ASSERT_TRUE(app.StartUp("", &watched));
    EXPECT_GT(watched.shown, 0) << "no engine was started when the splash showed";
    EXPECT_EQ(fs::exists(cache_ / "marker"), !first);
    if (first) {
      // The engine of the splash's start ended before its profile was removed, and
      // another one started after it.
      EXPECT_EQ(watched.removed, watched.shown);
      EXPECT_EQ(watched.leftOver, 0u);
      EXPECT_EQ(watched.afterRemoval, -1);
      EXPECT_GT(watched.answered, 0);
      EXPECT_NE(watched.answered, watched.shown);
    } else {
      EXPECT_EQ(watched.removed, -1) << "the cache was removed again";
      EXPECT_EQ(watched.answered, watched.shown);
    }
    // The start page is not asked for before the main window exists.
    EXPECT_FALSE(PageShown(*server_));

    auto window = CreateClientWindow(app, &engine);
    ASSERT_TRUE(window.ok()) << window.error().message;
    CAtelionView* view = window.value()->frame->GetActiveView();
    ASSERT_NE(view->GetEngine(), nullptr);
    EXPECT_EQ(view->GetEngine()->process_id(), watched.answered);
    EXPECT_EQ(engine.ProcessId(), -1) << "the view did not take the engine over";
    EXPECT_TRUE(testkit::WaitFor(
        [&] {
          Pump();
          return PageShown(*server_);
        },
        kEventTimeoutMs));
    EXPECT_EQ(ChromiumWithProfile(cache_, true), std::vector<pid_t>{watched.answered});
    window.value().reset();
    Pump();  // the main window's quit message is not the next splash's
    EXPECT_TRUE(
        testkit::WaitFor([&] { return ChromiumWithProfile(cache_).empty(); }, kEndTimeoutMs));
  }
  EXPECT_TRUE(user.message_lines().empty());
}

TEST_F(EarlyEngineTest, ClientThatTheSplashEndsLeavesNoChromium) {
  // Nobody listens at the home address: the probe asks whether to set the options
  // anew; the person answers Yes and keeps the options dialog up. Cancelled, the client
  // ends as one that reached no server.
  std::string dead;
  {
    auto other = testpeers::test_platform::PlatformServer::start();
    ASSERT_TRUE(other.ok());
    dead = other.value().url("/");
  }
  SetHome(dead);
  testkit::ChildOptions options;
  options.input = testkit::ChildInput::kNull;
  auto child = testkit::ChildProcess::Start(NIMBREL_PATH, {"--user", HoldingRules()}, options);
  ASSERT_TRUE(child.ok()) << child.error().message;

  // The engine runs while the client waits for the person.
  std::vector<pid_t> browser;
  EXPECT_TRUE(testkit::WaitFor(
      [&] { return (browser = ChromiumWithProfile(cache_, true)).size() == 1; }, kEventTimeoutMs));
  win::Hwnd dialog = win::kNoWindow;
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        for (win::Hwnd hwnd : win::enum_windows()) {
          auto info = win::get_window_info(hwnd);
          if (info && info->process == static_cast<win::ProcessId>(child.value().pid()) &&
              info->title == "软件选项" && info->visible())
            dialog = hwnd;
        }
        return dialog != win::kNoWindow;
      },
      kEventTimeoutMs));
  ASSERT_TRUE(win::post_message(dialog, win::WM_COMMAND, ui::IDCANCEL, 0).ok());
  EXPECT_EQ(child.value().Wait(kEndTimeoutMs), 1);

  // Nothing of Chromium outlives the client: neither its browser's process group nor
  // any process with its profile.
  ASSERT_EQ(browser.size(), 1u);
  EXPECT_TRUE(platform::web::live_group_members(browser[0]).empty());
  EXPECT_EQ(ChromiumWithProfile(cache_), std::vector<pid_t>{});
}

// The end of the desktop session before there is a main window: in the splash (started
// with "-autostart", which waits ten seconds before the probe), during a server probe that
// gets no answer, and in the options dialog that an unreachable server leads to (kept up
// by the person). Each time the client ends cleanly and no Chromium outlives it.
TEST_F(EarlyEngineTest, SessionEndBeforeTheMainWindowEndsTheClientAndItsBrowser) {
  constexpr const char* kVersionPath = "/TLWeb/api/DesignTemplate/GetServerPlatVersion";
  testpeers::test_platform::Reply silent;
  silent.delay_ms = 120000;  // far beyond the test
  ASSERT_TRUE(server_->set_reply("GET", kVersionPath, silent).ok());
  std::string dead;
  {
    auto other = testpeers::test_platform::PlatformServer::start();
    ASSERT_TRUE(other.ok());
    dead = other.value().url("/");
  }
  struct Case {
    const char* state;
    std::vector<std::string> arguments;
    std::string home;
    std::function<bool(pid_t)> reached;
  };
  auto dialog_shown = [](pid_t client) {
    for (win::Hwnd hwnd : win::enum_windows()) {
      auto info = win::get_window_info(hwnd);
      if (info && info->process == static_cast<win::ProcessId>(client) &&
          info->title == "软件选项" && info->visible())
        return true;
    }
    return false;
  };
  const Case cases[] = {
      {"splash", {"-autostart"}, server_->url("/"), [](pid_t) { return true; }},
      {"probe", {}, server_->url("/"), [&](pid_t) { return server_->saw_request(kVersionPath); }},
      {"options dialog", {}, dead, dialog_shown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    SetHome(c.home);
    testkit::ChildOptions options;
    options.input = testkit::ChildInput::kNull;
    std::vector<std::string> arguments = {"--user", HoldingRules()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    auto child = testkit::ChildProcess::Start(NIMBREL_PATH, arguments, options);
    ASSERT_TRUE(child.ok()) << child.error().message;
    std::vector<pid_t> browser;
    ASSERT_TRUE(
        testkit::WaitFor([&] { return (browser = ChromiumWithProfile(cache_, true)).size() == 1; },
                         kEventTimeoutMs));
    ASSERT_TRUE(testkit::WaitFor([&] { return c.reached(child.value().pid()); }, kEventTimeoutMs));
    ASSERT_EQ(::kill(child.value().pid(), SIGTERM), 0);
    EXPECT_EQ(child.value().Wait(kEndTimeoutMs), 0);
    EXPECT_TRUE(platform::web::live_group_members(browser[0]).empty());
    EXPECT_EQ(ChromiumWithProfile(cache_), std::vector<pid_t>{});
  }
}

}  // namespace
