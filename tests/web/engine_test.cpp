// The engine against real Chromium: start and shut-down, loads, errors and statuses.

#include <gmock/gmock.h>
#include <signal.h>

#include <cstdlib>

#include "platform/web/chromium_process.h"
#include "testpeers/platform/refused_port.h"
#include "tests/web/web_fixture.h"

namespace platform::web::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

using EngineTest = WebTest;

TEST(EngineCommandLineTest, ProjectFlagsAndContainmentOnlyWhenAsked) {
  platform::web::EngineSettings settings;
  settings.cache_path = "/tmp/cache";
  auto plain = platform::web::Engine::command_line(settings);
  EXPECT_THAT(plain, Contains("--remote-debugging-pipe"));
  EXPECT_THAT(plain, Contains("--lang=zh-CN"));
  EXPECT_THAT(plain, Contains("--user-data-dir=/tmp/cache"));
  EXPECT_THAT(plain, Contains("--headless"));
  for (const auto& flag : plain) {
    EXPECT_THAT(flag, ::testing::Not(HasSubstr("remote-debugging-port")));
    EXPECT_THAT(flag, ::testing::Not(HasSubstr("host-resolver-rules")));
    EXPECT_THAT(flag, ::testing::Not(HasSubstr("proxy-server")));
    EXPECT_NE(flag, "--single-process");
  }
  settings.remote_debugging = true;
  settings.containment = true;
  settings.extra_switches = {"--ppapi-flash-version=20.0.0.267", "--enable-features=Foo,Bar"};
  auto contained = platform::web::Engine::command_line(settings);
  EXPECT_THAT(contained, Contains("--remote-debugging-port=8088"));
  EXPECT_THAT(contained, Contains("--proxy-server=127.0.0.1:9"));
  EXPECT_THAT(contained, Contains("--ppapi-flash-version=20.0.0.267"));
  EXPECT_THAT(contained, Contains("--enable-features=Foo,Bar"));
  // Shared memory is no page's by a switch; it asks for strict site isolation by name.
  for (const auto& flag : contained)
    EXPECT_THAT(flag, ::testing::Not(HasSubstr("SharedArrayBuffer")));
  EXPECT_THAT(contained, Contains("--site-per-process"));
  settings.shared_memory_calls = false;
  EXPECT_THAT(platform::web::Engine::command_line(settings),
              ::testing::Not(Contains("--site-per-process")));
  // Nor is it asked for beside a switch that ends it.
  settings.shared_memory_calls = true;
  settings.extra_switches = {"--disable-site-isolation-trials"};
  EXPECT_THAT(platform::web::Engine::command_line(settings),
              ::testing::Not(Contains("--site-per-process")));
}

TEST_F(EngineTest, ShutDownLeavesNoChromiumProcess) {
  pid_t group = engine_->process_id();
  ASSERT_GT(group, 0);
  EXPECT_FALSE(platform::web::live_group_members(group).empty());
  auto browser = open("/plain.html");
  ASSERT_TRUE(browser);
  engine_.reset();
  EXPECT_TRUE(platform::web::live_group_members(group).empty());
}

// Two hosts of one user name the same cache path (the client and the browser control in
// the CAD program): Chromium refuses a second browser on a profile in use, so the second
// engine takes a folder of its own, and both show pages.
TEST_F(EngineTest, ASecondEngineOfTheSameCachePathRunsBesideTheFirst) {
  platform::web::EngineSettings settings;
  settings.cache_path = cache_;
  settings.containment = true;
  settings.platform_host = "127.0.0.1";
  auto second = platform::web::Engine::start(settings);
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_EQ(engine_->profile_folder(), cache_);
  EXPECT_NE(second.value()->profile_folder(), cache_);
  RecordingClient client;
  platform::web::BrowserSettings browser_settings;
  browser_settings.url = server_->url("/plain.html");
  browser_settings.client = &client;
  auto browser = second.value()->create_browser(browser_settings);
  ASSERT_TRUE(browser.ok()) << browser.error().message;
  EXPECT_TRUE(client.record.wait_for("load_end " + std::to_string(browser.value()->identifier()) +
                                     " 200 " + browser_settings.url))
      << ::testing::PrintToString(client.record.events());
  EXPECT_TRUE(open("/plain.html"));
  const pid_t group = second.value()->process_id();
  browser.value().reset();
  second.value().reset();
  EXPECT_TRUE(platform::web::live_group_members(group).empty());
  // Its folder is free again for the next start.
  auto profile = platform::web::EngineProfile::claim(cache_);
  ASSERT_TRUE(profile.ok()) << profile.error().message;
  EXPECT_EQ(profile.value().folder(), platform::web::EngineProfile::folder_of(cache_, 1));
}

// Chromium leaves folders of its own in TMPDIR: each engine's browser gets a temporary
// folder of its own, gone after a shut-down and after the browser was killed.
TEST_F(EngineTest, TheBrowsersTemporaryFolderGoesWithIt) {
  const std::filesystem::path system_temp = desktop_->folder() / "system-temp";
  std::filesystem::create_directories(system_temp);
  const char* saved = std::getenv("TMPDIR");
  const std::string saved_value = saved != nullptr ? saved : "";
  ::setenv("TMPDIR", system_temp.c_str(), 1);
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "shut down");
    platform::web::EngineSettings settings;
    settings.cache_path = desktop_->folder() / (killed ? "cache-killed" : "cache-ended");
    settings.containment = true;
    settings.platform_host = "127.0.0.1";
    auto engine = platform::web::Engine::start(settings);
    ASSERT_TRUE(engine.ok()) << engine.error().message;
    RecordingClient client;
    platform::web::BrowserSettings browser_settings;
    browser_settings.url = server_->url("/plain.html");
    browser_settings.client = &client;
    auto browser = engine.value()->create_browser(browser_settings);
    ASSERT_TRUE(browser.ok()) << browser.error().message;
    EXPECT_TRUE(client.record.wait_for("load_end " + std::to_string(browser.value()->identifier()) +
                                       " 200"));
    std::vector<std::filesystem::path> made;
    for (const auto& entry : std::filesystem::directory_iterator(system_temp))
      made.push_back(entry.path());
    ASSERT_EQ(made.size(), 1u) << "the browser's files are in one folder of its own";
    EXPECT_EQ(made.front().filename().string().rfind("atelion-chromium-", 0), 0u);
    const pid_t group = engine.value()->process_id();
    if (killed) {
      ASSERT_EQ(::kill(-group, SIGKILL), 0);
      const auto deadline = std::chrono::steady_clock::now() + kEventTimeout;
      while (!platform::web::live_group_members(group).empty() &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    }
    browser.value().reset();
    engine.value().reset();
    EXPECT_TRUE(std::filesystem::is_empty(system_temp)) << made.front();
  }
  if (saved != nullptr)
    ::setenv("TMPDIR", saved_value.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}

TEST_F(EngineTest, LoadReportsStatusAndErrors) {
  auto browser = open("/plain.html");
  ASSERT_TRUE(browser);
  const std::string id = std::to_string(browser->identifier());
  EXPECT_EQ(browser->url(), server_->url("/plain.html"));
  EXPECT_TRUE(client_.record.wait_for("title " + id + " plain"));

  // A 404 is a finished load with its status, not an error.
  browser->load_url(server_->url("/missing.html"));
  EXPECT_TRUE(client_.record.wait_for("load_end " + id + " 404 " + server_->url("/missing.html")))
      << ::testing::PrintToString(client_.record.events());

  // An address nothing answers at is an error, and its error page is no successful load.
  test_platform::RefusedPort refusing;
  std::string unreachable = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/x.html";
  browser->load_url(unreachable);
  auto error = client_.record.wait_for("load_error " + id);
  ASSERT_TRUE(error) << ::testing::PrintToString(client_.record.events());
  EXPECT_EQ(*error, "load_error " + id + " -102 net::ERR_CONNECTION_REFUSED " + unreachable);
  // One that never leaves (a port Chromium refuses to use) is reported as well, once.
  const std::string unsafe = "http://127.0.0.1:9/x.html";
  browser->load_url(unsafe);
  auto refused = client_.record.wait_for("load_error " + id + " -312 ");
  ASSERT_TRUE(refused) << ::testing::PrintToString(client_.record.events());
  EXPECT_EQ(*refused, "load_error " + id + " -312 net::ERR_UNSAFE_PORT " + unsafe);
  browser->load_url(server_->url("/opener.html"));
  ASSERT_TRUE(client_.record.wait_for("load_end " + id + " 200 " + server_->url("/opener.html")));
  for (const auto& e : client_.record.events())
    EXPECT_THAT(e, ::testing::Not(HasSubstr("load_end " + id + " 0 " + unreachable)));

  // A vetoed navigation never leaves: the page stays and the server sees nothing.
  ASSERT_TRUE(server_->clear_requests().ok());
  browser->load_url(server_->url("/vetoed.html"));
  ASSERT_TRUE(client_.record.wait_for("vetoed "));
  browser->load_url(server_->url("/plain.html"));
  ASSERT_TRUE(client_.record.wait_for("load_end " + id + " 200 " + server_->url("/plain.html")));
  auto requests = server_->requests();
  ASSERT_TRUE(requests.ok());
  for (const auto& r : requests.value())
    EXPECT_NE(r.path, "/vetoed.html");
}

TEST_F(EngineTest, ErrorPageLoadedAsStringUnderTheFailedAddress) {
  auto browser = open("/plain.html");
  ASSERT_TRUE(browser);
  test_platform::RefusedPort refusing;
  std::string address = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/gone.html";
  browser->load_string("<html><body><h2>Failed to load URL</h2></body></html>", address);
  Json::Value text = poll(*browser, "location.href === '" + address +
                                        "' && document.body ? document.body.innerText : null");
  EXPECT_EQ(text.asString(), "Failed to load URL");
}

TEST_F(EngineTest, ScreenshotIsAPng) {
  auto browser = open("/plain.html");
  ASSERT_TRUE(browser);
  auto png = browser->screenshot();
  ASSERT_TRUE(png.ok()) << png.error().message;
  ASSERT_GT(png.value().size(), 8u);
  EXPECT_EQ(png.value().substr(1, 3), "PNG");
}

}  // namespace
}  // namespace platform::web::testing
