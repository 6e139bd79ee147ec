/*
 * Runs the splash dialog's modal loop against a local test server and a scripted user. The tests
 * check the dialog's answer, the boxes shown, the version queries the server received and the
 * values left in the application object. Replies and stored settings have to be in place before
 * do_modal, because the probe loads the settings and asks the server inside that call. Timers run
 * in real time except in the auto-start test, which moves a virtual clock from a second thread.
 */
#include "client/app/startup/splash_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/app/atelion_app.h"
#include "client/app/dialogs/dlg_options.h"
#include "client/app/startup_observer.h"
#include "platform/fs/folders.h"
#include "platform/profile/profile.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/wait_cursor.h"
#include "platform/win/clock.h"
#include "platform/win/test_desktop.h"
#include "platform/win/timer_watch.h"
#include "platform/win/windows.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace win = platform::win;

constexpr const char* kVersionPath = "/TLWeb/api/DesignTemplate/GetServerPlatVersion";
// How long the clock of a test waits for a timer to be set.
constexpr auto kTimerWaitMs = std::chrono::milliseconds(30000);

class SplashDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A box or dialog that a test has not scripted fails it, so a test without a box needs no
    // further check to notice one.
    m_user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    m_app.m_exeFilePath = platform::fs::program_files_x86_folder() / "Atelion" / "Nimbrel.exe";
    fs::create_directories(m_app.m_exeFilePath.parent_path());
    auto server = testpeers::test_platform::PlatformServer::start();
    ASSERT_TRUE(server.ok()) << server.error().message;
    m_server.emplace(std::move(server).value());
  }
  void Answer(int status, const std::string& body) {
    testpeers::test_platform::Reply reply;
    reply.status = status;
    reply.body = body;
    ASSERT_TRUE(m_server->set_reply("GET", kVersionPath, reply).ok());
  }
  // The user copy of the settings with this home address.
  void SetHome(const std::string& home) {
    std::string folder;
    m_app.GetAppDataFolder(folder);
    ASSERT_TRUE(
        platform::profile::write_string(folder + kClientUserIniName, "Setting", "HomeUrl", home)
            .ok());
  }
  // Counts the queries of the whole test, not of the last dialog, so a test that runs two dialogs
  // expects their sum. Other paths are left out; each comparison adds 1 or 0.
  size_t VersionQueries() {
    auto requests = m_server->requests();
    EXPECT_TRUE(requests.ok());
    size_t count = 0;
    for (const auto& request : requests.value())
      count += request.path == kVersionPath;
    return count;
  }
  // A home address where nothing listens.
  static std::string DeadAddress() {
    // This server ends when the function returns, so the address is well formed and had a listener
    // a moment ago, but has none when the splash asks it.
    auto server = testpeers::test_platform::PlatformServer::start();
    EXPECT_TRUE(server.ok());
    return server.value().url("/");
  }

  // Members are built in this order and destroyed in reverse: the desktop and the installed user
  // are there before the application object and outlast it. The server is optional because SetUp
  // starts it, where a failure can end the test with its message.
  win::testing::TestDesktop m_desktop;
  ui::ScriptedUser m_user;
  ui::ScopedUser m_installed{&m_user};
  CAtelionApp m_app;
  std::optional<testpeers::test_platform::PlatformServer> m_server;
};

TEST_F(SplashDlgTest, AnsweringAndRefusingServersContinueWithoutABox) {
  struct Case {
    const char* name;
    int status;
    const char* body;
    int webAppVersion;  // afterwards (the refusal leaves the number as it was)
  };
  // The order matters, since both cases use one application object: the first sets the number to
  // 6, and the refusal must leave that 6 alone. A 401 still counts as an answer, so the dialog
  // ends with IDOK.
  const Case cases[] = {
      {"version answer", 200, "{\"Version\":\"6\"}", 6},
      {"refusal without a session", 401, "{\"Message\":\"Not Authorized\"}", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer(c.status, c.body);
    SetHome(m_server->url("/"));
    CSplashDlg dlg(m_app);
    // The counter runs on from case to case, so only its growth by one tells of this dialog's
    // probe.
    const auto waitsBefore = ui::wait_cursor_show_count();
    EXPECT_EQ(dlg.do_modal(), ui::IDOK);
    // The probe ran under the wait cursor, which is gone again.
    EXPECT_EQ(ui::wait_cursor_show_count(), waitsBefore + 1);
    EXPECT_FALSE(ui::wait_cursor_shown());
    EXPECT_EQ(m_app.m_nWebAppVersion, c.webAppVersion);
    EXPECT_FALSE(dlg.Picture().empty());
  }
  EXPECT_TRUE(m_user.message_lines().empty());
  EXPECT_EQ(VersionQueries(), 2u);
}

TEST_F(SplashDlgTest, UnreachableServerAsksAndTheClientEnds) {
  std::string dead = DeadAddress();
  SetHome(dead);
  const std::string question = "无法访问[" + dead + "]服务器，请检查服务是否正确，是否重新设置？";
  // No: the program ends.
  m_user.answer(question, ui::IDNO);
  {
    CSplashDlg dlg(m_app);
    EXPECT_EQ(dlg.do_modal(), ui::IDCANCEL);
  }
  // Yes: the options come up; cancelled, the program still ends.
  ui::ScriptedUser yes;
  yes.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
  yes.answer(question, ui::IDYES);
  int optionsShown = 0;
  yes.on_dialog(IDD_OPTIONS, [&](const ui::DialogShown& shown) {
    ++optionsShown;
    ui::click_item(shown.hwnd, ui::IDCANCEL);
  });
  // From here the second user answers. The first keeps its one line, so the checks at the end show
  // that each of them was asked once.
  ui::ScopedUser installed(&yes);
  CSplashDlg dlg(m_app);
  EXPECT_EQ(dlg.do_modal(), ui::IDCANCEL);
  EXPECT_EQ(optionsShown, 1);
  ASSERT_EQ(m_user.message_lines().size(), 1u);
  EXPECT_NE(m_user.message_lines()[0].find(question), std::string::npos);
  EXPECT_EQ(yes.message_lines().size(), 1u);
}

TEST_F(SplashDlgTest, EmptyHomeAddressProbesTheAddressJustEntered) {
  Answer(200, "{\"Version\":\"3\"}");
  std::string work = (platform::fs::drive_folder('c') / "Work").native();
  fs::create_directories(work);
  // The scheme is 7 characters long. The options dialog has to put it back, as the check of the
  // stored address shows.
  std::string address = m_server->url("/").substr(7);  // without "http://"
  // This handler runs inside Probe, which opens the options when no address is stored. After OK,
  // Probe goes on with the new address without waiting for another timer.
  m_user.on_dialog(IDD_OPTIONS, [&](const ui::DialogShown& shown) {
    auto* dlg = ui::Dialog::from_hwnd(shown.hwnd);
    ASSERT_NE(dlg, nullptr);
    ui::fill_edit(dlg->item(IDC_LOGIN_ADDRESS)->hwnd(), address);
    dlg->set_item_text(IDC_WORK_FOLDER, work);
    ui::click_item(shown.hwnd, ui::IDOK);
  });
  CSplashDlg dlg(m_app);
  EXPECT_EQ(dlg.do_modal(), ui::IDOK);
  EXPECT_EQ(m_app.Session().m_strHomeUrl, "http://" + address);
  // Once by the options dialog, once by the probe in the same pass.
  EXPECT_EQ(VersionQueries(), 2u);
  EXPECT_EQ(m_app.m_nWebAppVersion, 3);
}

// No address is stored, so Probe opens the options and, when they are cancelled, ends before any
// query. Silent means without a box; the reason is still kept for Failure().
TEST_F(SplashDlgTest, EmptyHomeAddressAndOptionsCancelledEndsSilently) {
  m_user.on_dialog(IDD_OPTIONS,
                   [](const ui::DialogShown& shown) { ui::click_item(shown.hwnd, ui::IDCANCEL); });
  CSplashDlg dlg(m_app);
  EXPECT_EQ(dlg.do_modal(), ui::IDCANCEL);
  EXPECT_TRUE(m_user.message_lines().empty());
  EXPECT_EQ(VersionQueries(), 0u);
}

// Hears what the splash reports, and whether the cache folder was still there when its
// removal was announced.
class RecordingObserver final : public CStartupObserver {
 public:
  void OnSplashShown() override { events.push_back("shown"); }
  void OnBrowserCacheRemoving() override {
    events.push_back(fs::exists(fs::path(CAtelionApp::GetBrowserCacheFolder()) / "page.js")
                         ? "removing"
                         : "removing (already gone)");
  }
  void OnServerAnswered() override { events.push_back("answered"); }
  std::vector<std::string> events;
};

TEST_F(SplashDlgTest, ObserverHearsOfTheStartTheCacheRemovalBeforeItAndTheAnswer) {
  struct Case {
    const char* name;
    bool reachable;
    const char* version;  // the server's
    int storedVersion;    // NowWebAppVer
    bool clearRequest;    // "-clear"
    std::vector<std::string> events;
  };
  // The cache goes when the server's version is above the stored one (7 against 6) or when a clear
  // is requested (even 5 against 6); 6 against 6 keeps it. "removing" comes before "answered"
  // because Probe applies the version before it reports the answer.
  const Case cases[] = {
      {"newer pages", true, "7", 6, false, {"shown", "removing", "answered"}},
      {"same pages", true, "6", 6, false, {"shown", "answered"}},
      {"clear request, older pages", true, "5", 6, true, {"shown", "removing", "answered"}},
      {"unreachable", false, "7", 6, false, {"shown"}},
      // "-clear" holds whatever the probe gets back.
      {"clear request, a refusal", true, nullptr, 6, true, {"shown", "removing", "answered"}},
      {"clear request, unreachable", false, "7", 6, true, {"shown", "removing"}},
  };
  const std::string dead = DeadAddress();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A null version stands for the refusal. The unreachable cases set a reply too, but it is
    // never asked for, as their home address is the dead one.
    if (c.version)
      Answer(200, std::string("{\"Version\":\"") + c.version + "\"}");
    else
      Answer(401, "{\"Message\":\"Not Authorized\"}");
    const std::string home = c.reachable ? m_server->url("/") : dead;
    SetHome(home);
    std::string folder;
    m_app.GetAppDataFolder(folder);
    // Written anew for each case, because the application object and its settings are shared and
    // an earlier case may have changed the number.
    ASSERT_TRUE(platform::profile::write_string(folder + kClientUserIniName, "Setting",
                                                "NowWebAppVer", std::to_string(c.storedVersion))
                    .ok());
    const fs::path cache = CAtelionApp::GetBrowserCacheFolder();
    fs::create_directories(cache);
    std::ofstream(cache / "page.js") << "cached";
    // Set directly, since these cases do not go through StartUp and its command line.
    m_app.m_bClearCache = c.clearRequest ? 1 : 0;
    // Only an unreachable server may ask; the question in any other case would be unexpected and
    // fail the test.
    if (!c.reachable)
      m_user.answer("无法访问[" + home + "]服务器，请检查服务是否正确，是否重新设置？", ui::IDNO);
    RecordingObserver observer;
    CSplashDlg dlg(m_app, &observer);
    EXPECT_EQ(dlg.do_modal(), c.reachable ? ui::IDOK : ui::IDCANCEL);
    EXPECT_EQ(observer.events, c.events);
    // The expected events also decide the file check: where "removing" is listed the cached page
    // must be gone, elsewhere it must still be there.
    const bool removed = std::find(c.events.begin(), c.events.end(), "removing") != c.events.end();
    EXPECT_EQ(fs::exists(cache / "page.js"), !removed);
  }
}

TEST_F(SplashDlgTest, AutoStartProbesAfterTenSeconds) {
  Answer(200, "{\"Version\":\"1\"}");
  SetHome(m_server->url("/"));
  m_app.m_bAutoStart = 1;
  // The clock is switched and the watch made before the dialog sets its first timer, so that the
  // timer runs on the virtual clock and is not missed.
  win::use_virtual_clock();
  win::TimerWatch timers;
  std::optional<win::TimerSetting> probe;
  std::optional<win::TimerSetting> end;
  // A count no run should give, so that the 0 expected below can only come from the clock thread.
  size_t queriesBeforeDue = 99;
  // do_modal holds the test's thread until the dialog ends, so another thread moves the clock:
  // 10000 ms to the probe, then 1000 ms to the end.
  std::thread clock([&] {
    // The clock moves only once the timer it is meant for exists; should one never come, it
    // moves anyway, so that the dialog ends and the checks below tell what went wrong.
    probe = timers.wait_for(kSplashProbeTimer, kTimerWaitMs);
    queriesBeforeDue = VersionQueries();
    win::advance_virtual_clock(probe ? probe->interval_ms : kSplashAutoStartProbeDelayMs);
    end = timers.wait_for(kSplashEndTimer, kTimerWaitMs);
    win::advance_virtual_clock(end ? end->interval_ms : kSplashEndDelayMs);
  });
  CSplashDlg dlg(m_app);
  int result = dlg.do_modal();
  // The thread writes the values checked below without a lock, so they may be read only after the
  // join. The real clock returns before the assertions, so a failing one cannot leave later tests
  // on the virtual clock.
  clock.join();
  win::use_real_clock();
  EXPECT_EQ(result, ui::IDOK);
  ASSERT_TRUE(probe && end);
  EXPECT_EQ(probe->interval_ms, kSplashAutoStartProbeDelayMs);
  EXPECT_EQ(queriesBeforeDue, 0u);
  EXPECT_EQ(end->interval_ms, kSplashEndDelayMs);
  EXPECT_EQ(VersionQueries(), 1u);
}

TEST_F(SplashDlgTest, SplashPictureFromTheProgramFolderElseBuiltIn) {
  Answer(200, "{\"Version\":\"1\"}");
  SetHome(m_server->url("/"));
  {
    // No Splash.png exists yet, so the built-in picture, 860 wide, must be shown.
    CSplashDlg dlg(m_app);
    ASSERT_EQ(dlg.do_modal(), ui::IDOK);
    EXPECT_EQ(dlg.Picture().width(), kSplashPictureWidthPx);
  }
  // The size differs from the built-in picture's, so the width alone tells which one was loaded.
  ui::Image picture(40, 30);
  ASSERT_TRUE(picture.save_png(m_app.m_exeFilePath.parent_path() / kSplashPictureName).ok());
  CSplashDlg dlg(m_app);
  ASSERT_EQ(dlg.do_modal(), ui::IDOK);
  EXPECT_EQ(dlg.Picture().width(), 40);
}

}  // namespace
