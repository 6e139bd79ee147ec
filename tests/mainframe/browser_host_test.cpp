// The main window with the embedded browser against the test platform: the start page,
// page callbacks, pop-ups (the platform's own and foreign), downloads, alert and
// confirm, and an unreachable address. Chromium runs headless and kept on loopback.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "client/app/atelion_app.h"
#include "client/mainframe/browser/web_client.h"
#include "client/mainframe/client_window.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "client/mainframe/window_picture.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/window_icons.h"
#include "platform/web/user_dialogs.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "testkit/child_process.h"
#include "testpeers/platform/platform_server.h"
#include "testpeers/platform/refused_port.h"
#include "tests/mainframe/client_platform.h"
#include "tests/web/devtools_selection.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace web = platform::web;
namespace win = platform::win;
using namespace std::chrono_literals;

constexpr int kEventTimeoutMs = mainframe::testing::kClientEventTimeoutMs;

void Pump() {
  win::Msg msg;
  while (win::peek_message(&msg, win::PM_REMOVE))
    if (msg.message != win::WM_QUIT)
      win::dispatch_message(msg);
}

// Pumps the main thread's messages until `done` holds or the time is up.
template <class Predicate>
bool PumpUntil(Predicate done, int timeout_ms = kEventTimeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    Pump();
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

bool SameIcon(const ui::Image& shown, const ui::Image& expected) {
  if (shown.empty() || shown.width() != expected.width() || shown.height() != expected.height())
    return false;
  for (int y = 0; y < expected.height(); ++y)
    for (int x = 0; x < expected.width(); ++x)
      if (shown.pixel(x, y) != expected.pixel(x, y))
        return false;
  return true;
}

class BrowserHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    auto server = mainframe::testing::StartClientPlatform();
    ASSERT_TRUE(server.ok()) << server.error().message;
    server_.emplace(std::move(server).value());
    app_.UpdateSession([&](SessionValues& session) { session.m_strHomeUrl = server_->url("/"); });
    app_.m_strCacheDir = (desktop_.folder() / "cache").string();
    app_.UpdateSession([&](SessionValues& session) {
      session.m_strWorkFolder = (desktop_.folder() / "work").string();
    });
    fs::create_directories(app_.Session().m_strWorkFolder);
  }
  void TearDown() override {
    window_.reset();
    Pump();
  }

  void Open() {
    auto window = CreateClientWindow(app_);
    ASSERT_TRUE(window.ok()) << window.error().message;
    window_ = std::move(window).value();
    ASSERT_NE(View().GetEngine(), nullptr) << "the browser engine did not start";
  }
  CAtelionView& View() { return *window_->frame->GetActiveView(); }
  win::Hwnd Frame() { return window_->frame->hwnd(); }

  // Evaluates on another thread while this one pumps; null on failure.
  Json::Value Evaluate(const std::string& script) {
    auto browser = View().GetBrowser();
    if (!browser)
      return Json::Value();
    auto result = std::async(std::launch::async, [&] { return browser->evaluate(script); });
    PumpUntil([&] { return result.wait_for(0ms) == std::future_status::ready; });
    auto value = result.get();
    return value.ok() ? value.value() : Json::Value();
  }
  // Polls `script` until it gives `expected`.
  bool WaitForValue(const std::string& script, const Json::Value& expected) {
    return PumpUntil([&] {
      Json::Value value = Evaluate(script);
      return value == expected;
    });
  }
  bool WaitForStartPage() {
    return PumpUntil([&] { return View().GetBrowser() != nullptr; }) &&
           WaitForValue("document.readyState === 'complete' && document.title",
                        Json::Value("Atelion 设计协同平台"));
  }

  win::testing::TestDesktop desktop_;
  ui::ScriptedUser user_;
  ui::ScopedUser installed_{&user_};
  platform::shell::ShellRecorder shell_;
  std::optional<testpeers::test_platform::PlatformServer> server_;
  CAtelionApp app_;
  std::unique_ptr<CClientWindow> window_;
};

TEST_F(BrowserHostTest, StartPageIsShownAndTheFrameRunsPageCallbacks) {
  Open();
  ASSERT_TRUE(WaitForStartPage());
  EXPECT_EQ(Evaluate("location.href").asString(), server_->url("/"));
  // The page announced itself to the server once loaded.
  EXPECT_TRUE(PumpUntil([&] { return server_->saw_request("/__page_shown"); }));

  win::send_message(Frame(), mainframe::WM_PLUGIN_NOTIFY, PLUGIN_NOTIFY_TQ_UPDATED, 0);
  win::send_message(Frame(), mainframe::WM_CLIENT_COMMAND, mainframe::CLCMD_IE_CLOSED, 0);
  win::send_message(Frame(), win::WM_COMMAND, mainframe::ID_OPEN_ONLINE, 0);
  // A script frame that no longer exists: the main frame runs the callback.
  app_.m_nScriptFrameId = 987654;
  win::send_message(Frame(), mainframe::WM_PLUGIN_NOTIFY, PLUGIN_NOTIFY_TQ_UPDATED, 0);
  EXPECT_TRUE(WaitForValue("window.calls.join(',')",
                           Json::Value("import,page-window-closed,online,import")));
  EXPECT_TRUE(user_.message_lines().empty());

  // The window's picture shows the page inside the frame: the start page's dark header
  // at the top of the view, the status bar below it.
  auto picture = RenderMainWindow(*window_->frame);
  ASSERT_TRUE(picture.ok());
  const int view_top = window_->frame->client_top() + View().rect().top;
  EXPECT_EQ(picture.value().pixel(40, view_top + 10), ui::rgb(0x51, 0x51, 0x51));
  EXPECT_EQ(picture.value().width(), window_->frame->rect().width());
  if (const char* keep = std::getenv("ATELION_UI_PNG_DIR")) {
    ASSERT_TRUE(picture.value().save_png(fs::path(keep) / "main_window.png").ok());
  }
  // The frame's class and the browser window's carry the program's icon 128, which the
  // caption shows.
  const ui::Image icon = ui::load_icon(mainframe::IDR_MAINFRAME);
  EXPECT_TRUE(SameIcon(ui::class_icon(Frame()), icon));
  EXPECT_TRUE(SameIcon(ui::class_icon(View().GetBrowser()->window()), icon));
  EXPECT_EQ(picture.value().pixel(5, 5), icon.pixel(0, 0));

  // Closing ends the browser engine's processes.
  const pid_t chromium = View().GetEngine()->process_id();
  win::send_message(Frame(), win::WM_CLOSE, 0, 0);
  EXPECT_FALSE(win::is_window(Frame()));
  EXPECT_TRUE(testkit::WaitFor([&] { return ::kill(chromium, 0) != 0; }, kEventTimeoutMs));
}

// Command 132 of the page's menu opens the developer tools at the element under 10,10
// (the start page's header), with the remote-debugging setting off.
TEST_F(BrowserHostTest, Command132OpensTheDeveloperToolsAtTheElement) {
  Open();
  ASSERT_TRUE(WaitForStartPage());
  ASSERT_EQ(View().GetEngine()->remote_debugging_port(), 0) << "the setting is off";
  auto browser = View().GetBrowser();
  CWebClient* client = View().GetClient();
  View().GetEngine()->post_ui_task([client, browser] {
    EXPECT_TRUE(client->on_context_menu_command(*browser, browser->main_frame(), {},
                                                web::kMenuIdViewSource));
  });
  ASSERT_TRUE(PumpUntil([&] { return client->BrowserCount() == 2; }));
  std::shared_ptr<web::Browser> tools;
  for (const auto& made : View().GetEngine()->browsers())
    if (made != browser)
      tools = made;
  ASSERT_TRUE(tools);
  std::string selected;
  EXPECT_TRUE(PumpUntil([&] {
    auto node = tools->evaluate(web::testing::kDevToolsSelectedNodeScript);
    selected = node.ok() && node.value().isString() ? node.value().asString() : "";
    return selected == "HEADER#";
  })) << selected;
  EXPECT_TRUE(user_.message_lines().empty());
}

TEST_F(BrowserHostTest, CommandLineAddressReplacesTheHomePage) {
  app_.m_strStartUrl = server_->url("/index.html?from=command-line");
  Open();
  ASSERT_TRUE(WaitForStartPage());
  EXPECT_EQ(Evaluate("location.search").asString(), "?from=command-line");
}

TEST_F(BrowserHostTest, PopupsOfThePlatformOpenInsideOthersGoToTheShell) {
  Open();
  ASSERT_TRUE(WaitForStartPage());
  const std::string own = server_->url("/index.html?popup=own");
  // The same server in other letter case is still the platform's.
  Evaluate("window.open('" + own + "'); 1");
  EXPECT_TRUE(PumpUntil([&] { return View().GetClient()->BrowserCount() == 2; }));

  // A foreign address, one that quotes the platform's address, and a file address.
  const std::string foreign = "http://Other.Example/Path?Q=1";
  const std::string quoting =
      "http://localhost:" + std::to_string(server_->port()) + "/?next=" + server_->url("/");
  Evaluate("window.refused = [window.open('" + foreign + "'), window.open('" + quoting +
           "'), window.open('file:///etc/hostname')]; 1");
  // Chromium refuses a file address opened from a page by itself: window.open gives null
  // and no page is made. The other two are decided by the host, which closes each window
  // it refused once it has handed the address to the shell.
  EXPECT_TRUE(
      WaitForValue("window.refused[2] === null && window.refused[0].closed && "
                   "window.refused[1].closed",
                   true));
  Pump();
  std::vector<std::string> opened;
  for (const auto& open : shell_.opens())
    opened.push_back(open.verb + " " + open.file + " " + std::to_string(open.show));
  // The engine gives the host in lower case; the path and the query keep theirs.
  EXPECT_EQ(opened, (std::vector<std::string>{"open http://other.example/Path?Q=1 1",
                                              "open " + quoting + " 1"}));
  EXPECT_EQ(View().GetClient()->BrowserCount(), 2);
  auto requests = server_->requests();
  ASSERT_TRUE(requests.ok());
  for (const auto& request : requests.value())
    EXPECT_EQ(request.query.find("next="), std::string::npos) << request.target;
}

// What a document sees of the client's extensions, and what became of the call to
// GetLoginPass that ext_foreign.html forges ("none" where the page forges none).
constexpr const char* kSeenExtensions =
    "[typeof sysMoudle, typeof cadMoudle, typeof FileClient, typeof loginSys,"
    " typeof forged === 'undefined' ? 'none' : forged].join(' ')";
constexpr const char* kNoExtension = "undefined undefined undefined undefined refused";

// The extensions belong to the platform's origin: a service on another port of the
// platform's own host is another site, and its page gets neither them nor the password.
TEST_F(BrowserHostTest, APageOnAnotherPortOfThePlatformsHostGetsNoExtension) {
  app_.UpdateSession([](SessionValues& session) { session.m_strLoginPass = "secret"; });
  auto other = mainframe::testing::StartClientPlatform();
  ASSERT_TRUE(other.ok()) << other.error().message;
  ASSERT_NE(other.value().port(), server_->port());
  Open();
  ASSERT_TRUE(WaitForStartPage());
  EXPECT_EQ(Evaluate(kSeenExtensions).asString(), "object object object function none");
  ASSERT_TRUE(mainframe::testing::LoadPage(View().GetBrowser(), other.value(),
                                           "/ext_foreign.html?kind=port"));
  EXPECT_EQ(Evaluate(kSeenExtensions).asString(), kNoExtension);
  // The platform's own page at its own port has them again.
  ASSERT_TRUE(mainframe::testing::LoadPage(View().GetBrowser(), *server_, "/index.html"));
  EXPECT_EQ(Evaluate(kSeenExtensions).asString(), "object object object function none");
}

// The scheme counts as well: with the platform at https, a page over plain http at the
// same host and port is another site.
TEST_F(BrowserHostTest, APageOfThePlatformsAddressOnTheOtherSchemeGetsNoExtension) {
  app_.UpdateSession([&](SessionValues& session) {
    session.m_strHomeUrl = "https://127.0.0.1:" + std::to_string(server_->port()) + "/";
    session.m_strLoginPass = "secret";
  });
  // Shown first, as an address from the command line is.
  app_.m_strStartUrl = server_->url("/ext_foreign.html?kind=scheme");
  Open();
  ASSERT_TRUE(WaitForValue("document.readyState === 'complete' && location.href",
                           Json::Value(app_.m_strStartUrl)));
  EXPECT_EQ(Evaluate(kSeenExtensions).asString(), kNoExtension);
}

TEST_F(BrowserHostTest, DownloadsLandInTheWorkFolderAndOnlySafeTypesOpen) {
  testpeers::test_platform::Reply pdf;
  pdf.body = "%PDF-1.4 report";
  pdf.headers = {{"Content-Type", "application/octet-stream"},
                 {"Content-Disposition", "attachment; filename=\"report.pdf\""}};
  ASSERT_TRUE(server_->set_reply("GET", "/files/report.pdf", pdf).ok());
  testpeers::test_platform::Reply program = pdf;
  program.body = "MZ program";
  program.headers[1].second = "attachment; filename=\"setup.exe\"";
  ASSERT_TRUE(server_->set_reply("GET", "/files/setup.exe", program).ok());
  // The engine's save dialog offers the work folder; the person takes what it offers.
  user_.accept_offered_file(platform::web::kSaveDialogTitle);
  Open();
  ASSERT_TRUE(WaitForStartPage());

  Evaluate("startDownload('/files/setup.exe'); 1");
  const fs::path exe = fs::path(app_.Session().m_strWorkFolder) / "setup.exe";
  EXPECT_TRUE(PumpUntil([&] { return fs::exists(exe) && fs::file_size(exe) == 10; }));
  Evaluate("startDownload('/files/report.pdf'); 1");
  const fs::path report = fs::path(app_.Session().m_strWorkFolder) / "report.pdf";
  EXPECT_TRUE(PumpUntil([&] { return !shell_.opens().empty(); }));
  EXPECT_TRUE(fs::exists(report));
  // The program stays unopened; the report is opened; the main browser stays.
  EXPECT_EQ(shell_.opens(),
            (std::vector<platform::shell::ShellOpen>{{"open", report.string(), "", "", 1}}));
  EXPECT_EQ(View().GetClient()->BrowserCount(), 1);
  std::vector<std::string> saves;
  for (const auto& box : user_.transcript())
    if (box.kind == "save")
      saves.push_back(box.answer);
  EXPECT_EQ(saves, (std::vector<std::string>{exe.string(), report.string()}));

  // A window the page opened only for a download closes once the file is there.
  testpeers::test_platform::Reply notes = pdf;
  notes.headers[1].second = "attachment; filename=\"notes.pdf\"";
  ASSERT_TRUE(server_->set_reply("GET", "/files/notes.pdf", notes).ok());
  Evaluate("window.open('/files/notes.pdf'); 1");
  EXPECT_TRUE(PumpUntil([&] { return shell_.opens().size() == 2; }));
  EXPECT_EQ(shell_.opens().back().file,
            (fs::path(app_.Session().m_strWorkFolder) / "notes.pdf").string());
  EXPECT_TRUE(PumpUntil([&] { return View().GetClient()->BrowserCount() == 1; }));
}

// A name from the server that no Windows file name could be ("a:b.pdf"): the copy lands
// under a name the page's later calls can name, and that copy is the one opened. (The
// engine replaces such characters itself; the client's own replacing keeps it so.)
TEST_F(BrowserHostTest, ADownloadsNameFromTheServerBecomesASafeOne) {
  testpeers::test_platform::Reply odd;
  odd.body = "%PDF-1.4 odd";
  odd.headers = {{"Content-Type", "application/octet-stream"},
                 {"Content-Disposition", "attachment; filename=\"a:b.pdf\""}};
  ASSERT_TRUE(server_->set_reply("GET", "/files/odd", odd).ok());
  user_.accept_offered_file(platform::web::kSaveDialogTitle);
  Open();
  ASSERT_TRUE(WaitForStartPage());
  Evaluate("startDownload('/files/odd'); 1");
  const fs::path safe = fs::path(app_.Session().m_strWorkFolder) / "a_b.pdf";
  ASSERT_TRUE(PumpUntil([&] { return !shell_.opens().empty(); }));
  EXPECT_EQ(shell_.opens(),
            (std::vector<platform::shell::ShellOpen>{{"open", safe.string(), "", "", 1}}));
  EXPECT_TRUE(fs::exists(safe));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(app_.Session().m_strWorkFolder))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"a_b.pdf"});
}

TEST_F(BrowserHostTest, AlertAndConfirmAreChineseBoxes) {
  user_.answer("保存成功", ui::IDOK);
  user_.answer("确定删除吗？", ui::IDCANCEL);
  user_.answer("继续吗？", ui::IDOK);
  Open();
  ASSERT_TRUE(WaitForStartPage());
  View().GetBrowser()->execute_javascript(
      "setTimeout(function () { alert('保存成功');"
      " window.answers = [confirm('确定删除吗？'), confirm('继续吗？')]; }, 0);");
  EXPECT_TRUE(
      WaitForValue("window.answers ? window.answers.join(',') : null", Json::Value("false,true")));
  EXPECT_EQ(user_.message_lines(),
            (std::vector<std::string>{"提醒|保存成功|0x0|IDOK", "询问|确定删除吗？|0x21|IDCANCEL",
                                      "询问|继续吗？|0x21|IDOK"}));
}

TEST_F(BrowserHostTest, UnreachableAddressShowsTheErrorPage) {
  Open();
  ASSERT_TRUE(WaitForStartPage());
  test_platform::RefusedPort refusing;
  const std::string origin = "http://127.0.0.1:" + std::to_string(refusing.port());
  const std::string address = origin + "/a?b=1&c=2";
  View().GetBrowser()->load_url(address);
  EXPECT_TRUE(WaitForValue("document.body ? document.body.innerHTML : null",
                           Json::Value("<h2>Failed to load URL " + origin +
                                       "/a?b=1&amp;c=2 with error "
                                       "net::ERR_CONNECTION_REFUSED (-102).</h2>")));
  EXPECT_EQ(Evaluate("location.href").asString(), address);
}

// A platform page without end: the client shows its error page for it and goes on, in the
// same Chromium.
TEST_F(BrowserHostTest, AnEndlessPlatformPageShowsTheErrorPage) {
  testpeers::test_platform::Reply endless;
  endless.headers = {{"Content-Type", "text/html; charset=utf-8"}};
  endless.body = "<!doctype html><title>endless</title>";
  for (int i = 0; i < 1000; ++i)
    endless.body += "<p>" + std::to_string(i) + " a page that never ends</p>\n";
  endless.fault = testpeers::test_platform::Fault::kEndless;
  ASSERT_TRUE(server_->set_reply("GET", "/endless.html", endless).ok());
  Open();
  ASSERT_TRUE(WaitForStartPage());
  const pid_t chromium = View().GetEngine()->process_id();
  const std::string address = server_->url("/endless.html");
  View().GetBrowser()->load_url(address);
  EXPECT_TRUE(WaitForValue("document.body ? document.body.innerHTML : null",
                           Json::Value("<h2>Failed to load URL " + address +
                                       " with error net::ERR_FILE_TOO_BIG (-8).</h2>")));
  EXPECT_TRUE(View().GetEngine()->running());
  EXPECT_EQ(View().GetEngine()->process_id(), chromium);
  View().GetBrowser()->load_url(server_->url("/"));
  EXPECT_TRUE(WaitForStartPage());
}

}  // namespace
