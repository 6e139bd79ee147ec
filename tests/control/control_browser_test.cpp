// The control's view with real Chromium, the control's code linked into the test: the
// first address starts the engine, later ones load into the browser, the browser follows
// the control's size, controls of one process share one engine, which ends with the last
// of them and starts again for the next; and a control beside the running client.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "control/browser/control_engine.h"
#include "control/browser/web_client_app.h"
#include "control/ctrl/vistrel_ctrl.h"
#include "control/frame/atelion_view.h"
#include "control/frame/dfv_doc_template.h"
#include "control/frame/main_frame.h"
#include "control/module/vistrel_app.h"
#include "control/module/vistrel_resources.h"
#include "platform/com/runtime.h"
#include "platform/fs/folders.h"
#include "platform/profile/profile.h"
#include "platform/ui/windows/window_icons.h"
#include "platform/web/chromium_process.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"
#include "testpeers/platform/platform_server.h"

namespace control {
namespace {

namespace com = platform::com;
namespace win = platform::win;
namespace stdfs = std::filesystem;
using testpeers::test_platform::PlatformServer;

// How long a page may take to show on a loaded machine (an engine start included).
constexpr int kPageTimeoutMs = 120000;

void Pump() {
  win::Msg msg;
  while (win::peek_message(&msg, win::PM_REMOVE))
    win::dispatch_message(msg);
}

class ControlBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ATELION_BROWSER_CONTAINMENT", "1", 1);
    theApp().InitInstance();
    testpeers::test_platform::ServerOptions options;
    options.pages = stdfs::path(ATELION_SOURCE_DIR) / "tests/control/pages";
    auto server = PlatformServer::start(options);
    ASSERT_TRUE(server.ok()) << server.error().message;
    server_.emplace(std::move(server).value());
    win::CreateParams params;
    params.class_name = "PaletteHost";
    host_ = win::create_window(params, [](win::Hwnd, win::Uint, win::WParam, win::LParam) {
              return win::LResult{0};
            }).value();
  }
  void TearDown() override {
    theEngine().ShutDown();
    (void)win::destroy_window(host_).ok();  // cleanup: the checks are done
    ::unsetenv("ATELION_BROWSER_CONTAINMENT");
  }
  CVistrelCtrl* MakeControl() {
    auto* control = new CVistrelCtrl();
    com::InPlacePlacement placement;
    placement.parent = host_;
    placement.rect = {0, 0, 300, 200};
    placement.style = 0x50000000;
    EXPECT_TRUE(control->do_verb(com::kVerbInPlaceActivate, placement).ok());
    return control;
  }
  static void Close(CVistrelCtrl* control) {
    (void)control->close(com::SaveOption::kNoSave).ok();  // released all the same
    control->release();
  }
  static CAtelionView* ViewOf(CVistrelCtrl* control) {
    return control->InnerWindow().GetTemplate()->GetFirstView();
  }
  // Waits, serving the control's thread, until the view's browser shows `url`.
  static bool Shows(CVistrelCtrl* control, const std::string& url) {
    return testkit::WaitFor(
        [&] {
          Pump();
          auto browser = ViewOf(control)->GetBrowser();
          if (!browser || browser->url() != url)
            return false;
          auto ready = browser->evaluate("document.readyState");
          return ready.ok() && ready.value().asString() == "complete";
        },
        kPageTimeoutMs);
  }
  std::string Url(const std::string& query) const { return server_->url("/plain.html?" + query); }

  win::testing::TestDesktop desktop_;
  com::ApartmentScope apartment_;
  std::optional<PlatformServer> server_;
  win::Hwnd host_ = win::kNoWindow;
};

TEST_F(ControlBrowserTest, ControlsShareOneEngineThatEndsWithTheLastAndStartsAgain) {
  CVistrelCtrl* first = MakeControl();
  // Addresses that come while the browser is being made: the newest is shown, and one it
  // replaced is never asked for.
  EXPECT_EQ(first->OpenFile(Url("n=1")), 1);
  EXPECT_EQ(first->OpenFile(Url("n=2")), 1);
  EXPECT_EQ(first->OpenFile(Url("n=3")), 1);
  ASSERT_TRUE(Shows(first, Url("n=3")));
  platform::web::Engine* engine = theEngine().engine();
  ASSERT_NE(engine, nullptr);
  const pid_t group = engine->process_id();
  EXPECT_EQ(engine->profile_folder(), stdfs::path(first->GetCacheFolder()));
  EXPECT_FALSE(server_->saw_request("/plain.html?n=2"));
  // A later address loads into the same browser.
  auto browser = ViewOf(first)->GetBrowser();
  EXPECT_EQ(first->OpenFile(Url("n=4")), 1);
  ASSERT_TRUE(Shows(first, Url("n=4")));
  EXPECT_EQ(ViewOf(first)->GetBrowser(), browser);

  // The browser's window follows the control's size.
  ASSERT_TRUE(win::move_window(first->window(), {0, 0, 520, 410}));
  Pump();
  const win::Rect view = ViewOf(first)->client_rect();
  const win::Rect shown = win::get_window_rect(browser->window());
  EXPECT_EQ(shown.width(), view.width());
  EXPECT_EQ(shown.height(), view.height());
  EXPECT_GT(view.width(), 300);

  // A second control of the process takes the running engine.
  CVistrelCtrl* second = MakeControl();
  EXPECT_EQ(second->OpenFile(Url("n=5")), 1);
  ASSERT_TRUE(Shows(second, Url("n=5")));
  EXPECT_EQ(theEngine().engine(), engine);
  EXPECT_EQ(engine->process_id(), group);
  EXPECT_EQ(engine->browsers().size(), 2u);

  // The engine lives while a control uses it, and ends with the last one.
  Close(first);
  ASSERT_NE(theEngine().engine(), nullptr);
  EXPECT_TRUE(Shows(second, Url("n=5")));
  Close(second);
  EXPECT_EQ(theEngine().engine(), nullptr);
  EXPECT_TRUE(platform::web::live_group_members(group).empty());

  // A control made after that starts it again.
  CVistrelCtrl* third = MakeControl();
  EXPECT_EQ(third->OpenFile(Url("n=6")), 1);
  ASSERT_TRUE(Shows(third, Url("n=6")));
  ASSERT_NE(theEngine().engine(), nullptr);
  const pid_t again = theEngine().engine()->process_id();
  EXPECT_NE(again, group);
  Close(third);
  EXPECT_TRUE(platform::web::live_group_members(again).empty());
}

// The browser's window carries the module's icon, and the render side answers a process
// message as the file module does.
TEST_F(ControlBrowserTest, TheBrowserWindowHasTheModulesIconAndMessagesGetTheFileModulesAnswer) {
  CVistrelCtrl* control = MakeControl();
  EXPECT_EQ(control->OpenFile(Url("n=icon")), 1);
  ASSERT_TRUE(Shows(control, Url("n=icon")));
  auto browser = ViewOf(control)->GetBrowser();
  const platform::ui::Image icon = platform::ui::class_icon(browser->window());
  ASSERT_FALSE(icon.empty());
  for (int at : {2, 16})
    EXPECT_EQ(icon.pixel(at, at), VistrelIcon().pixel(at, at));

  struct Case {
    const char* name;
    size_t arguments;
    bool taken;
  };
  const Case cases[] = {{"UploadFile", 4, true}, {"UploadFile", 3, false}, {"Other", 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "/" + std::to_string(c.arguments));
    const platform::web::ProcessMessage message{c.name,
                                                std::vector<platform::web::Value>(c.arguments)};
    EXPECT_EQ(theEngine().App().on_process_message_received(
                  *browser, platform::web::ProcessId::kBrowser, message),
              c.taken);
  }
  Close(control);
}

// The client and the control name the same cache folder; both show their pages at once,
// and closing the control leaves the client's browser running and none of its own.
TEST_F(ControlBrowserTest, TheControlShowsItsPageWhileTheClientRuns) {
  testpeers::test_platform::ServerOptions options;
  options.pages = stdfs::path(ATELION_SOURCE_DIR) / "testpeers/platform/pages";
  auto client_platform = PlatformServer::start(options);
  ASSERT_TRUE(client_platform.ok()) << client_platform.error().message;
  const stdfs::path settings = platform::fs::atelion_folder() / "ClientUser.ini";
  ASSERT_TRUE(platform::fs::ensure_folder(settings.parent_path()));
  ASSERT_TRUE(platform::profile::write_string(settings, "Setting", "HomeUrl",
                                              client_platform.value().url("/"))
                  .ok());
  auto client = testkit::ChildProcess::Start(NIMBREL_PATH, {});
  ASSERT_TRUE(client.ok()) << client.error().message;
  ASSERT_TRUE(testkit::WaitFor([&] { return client_platform.value().saw_request("/__page_shown"); },
                               kPageTimeoutMs));

  CVistrelCtrl* control = MakeControl();
  EXPECT_EQ(control->OpenFile(Url("beside=client")), 1);
  ASSERT_TRUE(Shows(control, Url("beside=client")));
  platform::web::Engine* engine = theEngine().engine();
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(control->GetCacheFolder(),
            (platform::fs::temp_folder() / "Atelion" / "Cache").string());
  EXPECT_NE(engine->profile_folder(), stdfs::path(control->GetCacheFolder()));
  const pid_t group = engine->process_id();
  Close(control);
  EXPECT_TRUE(platform::web::live_group_members(group).empty());

  // The client ran on beside it, and closes cleanly.
  const win::Hwnd frame = win::find_window("AtelionMainFrame", std::nullopt);
  ASSERT_NE(frame, win::kNoWindow);
  ASSERT_TRUE(win::post_message(frame, win::WM_CLOSE, 0, 0).ok());
  EXPECT_EQ(client.value().Wait(kPageTimeoutMs), 0);
}

}  // namespace
}  // namespace control
