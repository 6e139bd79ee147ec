// The engine with a display (a private Xvfb server) and the developer tools, against
// real Chromium. The headed test is skipped where Xvfb is not installed.
#include <signal.h>
#include <stdlib.h>

#include <gmock/gmock.h>

#include "platform/web/errors.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"
#include "tests/web/devtools_selection.h"
#include "tests/web/web_fixture.h"

namespace platform::web::testing {
namespace {

namespace web = platform::web;
namespace win = platform::win;

constexpr const char* kXvfb = "/usr/bin/Xvfb";
// Display numbers tried for the private server, and how long it may take to come up.
constexpr int kFirstDisplay = 140;
constexpr int kDisplaysTried = 40;
constexpr int kXvfbStartTimeoutMs = kEventTimeoutMs;

// The frame the browser lies in, and the browser's place inside it.
constexpr win::Rect kFrameRect{100, 80, 900, 680};
constexpr win::Rect kViewRect{0, 0, 800, 600};
// A chromeless window has no more than a title bar over its page (a tabbed window has
// its tab strip and tool bar too, near 90 pixels).
constexpr int kChromelessFrameMaxPx = 50;

std::string shown(web::Browser& browser, const std::string& script) {
  auto value = browser.evaluate(script);
  return value.ok() ? value.value().toStyledString() : value.error().message;
}

class HeadedTest : public WebTest {
 protected:
  void SetUp() override {
    if (::access(kXvfb, X_OK) != 0)
      GTEST_SKIP() << "no Xvfb";
    for (int n = kFirstDisplay; n < kFirstDisplay + kDisplaysTried && !xvfb_; ++n) {
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      if (std::filesystem::exists(socket) ||
          std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
        continue;
      auto started = testkit::ChildProcess::Start(
          kXvfb, {":" + std::to_string(n), "-nolisten", "tcp", "-screen", "0", "1280x800x24"});
      ASSERT_TRUE(started.ok()) << started.error().message;
      if (testkit::WaitFor([&] { return std::filesystem::exists(socket); }, kXvfbStartTimeoutMs))
        xvfb_.emplace(std::move(started).value()), display_ = ":" + std::to_string(n);
    }
    ASSERT_TRUE(xvfb_) << "no display could be started";
    ::setenv("DISPLAY", display_.c_str(), 1);
    WebTest::SetUp();
  }
  void TearDown() override {
    WebTest::TearDown();
    ::unsetenv("DISPLAY");
    if (xvfb_) {
      ::kill(xvfb_->pid(), SIGTERM);  // lets it remove its lock file
      // The holder kills what is left when it goes.
      (void)xvfb_->Wait(kXvfbStartTimeoutMs);
      xvfb_.reset();
    }
  }
  void configure(web::EngineSettings& settings) override {
    ASSERT_TRUE(web::display_available());
    settings.headless = false;
  }

  std::optional<testkit::ChildProcess> xvfb_;
  std::string display_;
};

TEST_F(HeadedTest, FirstBrowserShowsInAChromelessWindowOverItsHostWindow) {
  auto frame = win::create_window(
      {"WebTestFrame", "frame", win::WS_POPUP, 0, win::kNoWindow, win::kNoWindow, kFrameRect},
      [](win::Hwnd, win::Uint, win::WParam, win::LParam) { return win::LResult{0}; });
  ASSERT_TRUE(frame.ok());
  web::BrowserSettings settings;
  settings.parent = frame.value();
  settings.rect = kViewRect;
  settings.url = server_->url("/plain.html");
  settings.client = &client_;
  auto made = engine_->create_browser(settings);
  ASSERT_TRUE(made.ok());
  auto browser = made.value();
  ASSERT_TRUE(client_.record.wait_for("load_end " + std::to_string(browser->identifier()) +
                                      " 200 " + settings.url))
      << ::testing::PrintToString(client_.record.events());
  const std::string where =
      "[screenX, screenY, outerWidth, outerHeight, outerHeight - innerHeight]";
  Json::Value placed =
      poll(*browser, "screenX === 100 && outerWidth === 800 ? " + where + " : null");
  ASSERT_TRUE(placed.isArray()) << shown(*browser, where);
  EXPECT_EQ(placed[1].asInt(), 80);
  EXPECT_EQ(placed[3].asInt(), 600);
  // No tab strip, address bar or tool bar above the page: at most the window's title.
  EXPECT_LT(placed[4].asInt(), kChromelessFrameMaxPx) << placed[4].asInt();

  // The host's view is resized: the window follows.
  browser->set_bounds({50, 20, 650, 520});
  Json::Value moved =
      poll(*browser, "screenX === 150 && outerWidth === 600 ? " + where + " : null");
  ASSERT_TRUE(moved.isArray()) << shown(*browser, where);
  EXPECT_EQ(moved[1].asInt(), 100);
  EXPECT_EQ(moved[3].asInt(), 500);

  // Native calls of a headed page go through shared memory too.
  const auto before = engine_->call_counts();
  EXPECT_TRUE(testkit::WaitFor(
      [&] {
        auto sum = browser->evaluate("testMoudle.add(40, 2)");
        return sum.ok() && sum.value().asInt() == 42 &&
               engine_->call_counts().in_shared_memory > before.in_shared_memory;
      },
      kEventTimeoutMs));
  // Cleanup: a window that is gone already needs no destroying.
  (void)win::destroy_window(frame.value());
}

class RemoteDebuggingTest : public WebTest {
 protected:
  void configure(web::EngineSettings& settings) override {
    settings.remote_debugging = true;
    settings.remote_debugging_port = 0;  // a free port: tests run side by side
  }
};

TEST_F(RemoteDebuggingTest, TheSettingOpensTheDebuggingPort) {
  auto browser = open("/plain.html");
  ASSERT_TRUE(browser);
  EXPECT_TRUE(
      testkit::WaitFor([&] { return engine_->remote_debugging_port() > 0; }, kEventTimeoutMs));
}

TEST_F(WebTest, DeveloperToolsOpenAtTheInspectedElementWithoutADebuggingPort) {
  auto browser = open("/inspect.html");
  ASSERT_TRUE(browser);
  EXPECT_EQ(engine_->remote_debugging_port(), 0);
  web::BrowserSettings settings;
  settings.parent = browser->window();
  settings.rect = web::kDevToolsRect;
  settings.client = &client_;
  auto tools = browser->show_dev_tools(settings, web::kDevToolsInspectX, web::kDevToolsInspectY);
  ASSERT_TRUE(tools.ok()) << tools.error().message;
  std::string selected;
  EXPECT_TRUE(testkit::WaitFor(
      [&] {
        auto node = tools.value()->evaluate(kDevToolsSelectedNodeScript);
        selected = node.ok() && node.value().isString() ? node.value().asString() : "";
        return selected == "DIV#corner";
      },
      kEventTimeoutMs))
      << selected;
  EXPECT_EQ(win::get_parent(tools.value()->window()), browser->window());
  // The click went to the tools, not to the page.
  EXPECT_EQ(browser->url(), server_->url("/inspect.html"));
}

}  // namespace
}  // namespace platform::web::testing
