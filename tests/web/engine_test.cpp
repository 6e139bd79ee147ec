// The engine against real Chromium: start and shut-down, loads, errors and statuses.

#include <gmock/gmock.h>
#include <signal.h>

#include <cstdlib>

#include "platform/web/chromium_process.h"
#include "platform/web/errors.h"
#include "testkit/file_bytes.h"
#include "testpeers/platform/refused_port.h"
#include "tests/web/web_fixture.h"

namespace platform::web::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

using EngineTest = WebTest;

// A browser of `engine`, beside the fixture's, at `url` and reporting to `client`, once its
// load has ended; null (a failure) when it could not be made.
std::shared_ptr<platform::web::Browser> OpenIn(platform::web::Engine& engine,
                                               RecordingClient& client, const std::string& url) {
  platform::web::BrowserSettings settings;
  settings.url = url;
  settings.client = &client;
  auto browser = engine.create_browser(settings);
  if (!browser.ok()) {
    ADD_FAILURE() << browser.error().message;
    return nullptr;
  }
  EXPECT_TRUE(client.record.wait_for("load_end " + std::to_string(browser.value()->identifier()) +
                                     " 200 " + url))
      << ::testing::PrintToString(client.record.events());
  return browser.value();
}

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
  settings.platform_origin = server_->origin();
  auto second = platform::web::Engine::start(settings);
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_EQ(engine_->profile_folder(), cache_);
  EXPECT_NE(second.value()->profile_folder(), cache_);
  RecordingClient client;
  std::shared_ptr<platform::web::Browser> browser =
      OpenIn(*second.value(), client, server_->url("/plain.html"));
  ASSERT_TRUE(browser);
  EXPECT_TRUE(open("/plain.html"));
  const pid_t group = second.value()->process_id();
  browser.reset();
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
  // The environment is changed while no other thread runs: the fixture's engine goes first
  // (the threads of its queues read the environment as they go).
  engine_.reset();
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
    settings.platform_origin = server_->origin();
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

// The environment a process was started with: the value of `name`, "" when it has none.
std::string EnvironmentOf(pid_t pid, const std::string& name) {
  const std::string all = testkit::ReadFileBytes("/proc/" + std::to_string(pid) + "/environ");
  size_t start = 0;
  while (start < all.size()) {
    const size_t end = std::min(all.find('\0', start), all.size());
    const std::string entry = all.substr(start, end - start);
    if (entry.rfind(name + "=", 0) == 0)
      return entry.substr(name.size() + 1);
    start = end + 1;
  }
  return "";
}

// Chromium binds the socket of its profile lock in its TMPDIR, and a socket's path has at
// most 107 bytes: below the deepest temporary folder that leaves room for it, the browser's
// folder lies in the caller's; below a deeper one (200 characters) in a short one of the
// system's. Either way the page shows and the folder goes with the browser.
TEST_F(EngineTest, TheBrowsersTemporaryFolderIsShortEnoughForChromiumsSocket) {
  engine_.reset();  // before the environment changes, as above
  char base_pattern[] = "/tmp/deep-XXXXXX";
  ASSERT_NE(::mkdtemp(base_pattern), nullptr);
  const std::filesystem::path base = base_pattern;
  const size_t deepest_kept = platform::web::kSocketPathLimit - platform::web::kChromiumSocketTail -
                              std::string("/atelion-chromium-XXXXXX").size();
  const char* saved = std::getenv("TMPDIR");
  const std::string saved_value = saved != nullptr ? saved : "";
  for (size_t length : {deepest_kept, size_t{200}}) {
    SCOPED_TRACE(length);
    // Folders of at most 50 characters each, down to the length.
    std::filesystem::path deep = base;
    while (deep.string().size() < length)
      deep /= std::string(std::min<size_t>(50, length - deep.string().size() - 1), 'd');
    ASSERT_EQ(deep.string().size(), length);
    std::filesystem::create_directories(deep);
    ::setenv("TMPDIR", deep.c_str(), 1);
    platform::web::EngineSettings settings;
    settings.cache_path = desktop_->folder() / ("cache-" + std::to_string(length));
    settings.containment = true;
    settings.platform_origin = server_->origin();
    auto engine = platform::web::Engine::start(settings);
    if (saved != nullptr)
      ::setenv("TMPDIR", saved_value.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    ASSERT_TRUE(engine.ok()) << engine.error().message;
    const std::filesystem::path folder = EnvironmentOf(engine.value()->process_id(), "TMPDIR");
    EXPECT_LE(folder.string().size() + platform::web::kChromiumSocketTail,
              platform::web::kSocketPathLimit)
        << folder;
    EXPECT_EQ(folder.parent_path(), length == deepest_kept ? deep : "/tmp");
    EXPECT_EQ(folder.filename().string().rfind("atelion-chromium-", 0), 0u) << folder;
    RecordingClient client;
    std::shared_ptr<platform::web::Browser> browser =
        OpenIn(*engine.value(), client, server_->url("/plain.html"));
    ASSERT_TRUE(browser);
    browser.reset();
    engine.value().reset();
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
  }
  std::filesystem::remove_all(base);
}

// A display whose X server is not there.
std::string MissingDisplay() {
  for (int number = 79; number < 200; ++number)
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
      return ":" + std::to_string(number);
  return ":199";
}

// Chromium that ends at its start (a headed browser without an X server) fails the start
// with its own words, leaving no process behind.
TEST(EngineStartTest, AChromiumThatCannotStartSaysWhy) {
  platform::win::testing::TestDesktop desktop;
  const char* saved = std::getenv("DISPLAY");
  const std::string saved_value = saved != nullptr ? saved : "";
  ::setenv("DISPLAY", MissingDisplay().c_str(), 1);
  platform::web::EngineSettings settings;
  settings.cache_path = desktop.folder() / "cache";
  settings.containment = true;
  settings.headless = false;
  auto engine = platform::web::Engine::start(settings);
  if (saved != nullptr)
    ::setenv("DISPLAY", saved_value.c_str(), 1);
  else
    ::unsetenv("DISPLAY");
  ASSERT_FALSE(engine.ok());
  EXPECT_EQ(engine.error().code, platform::web::kErrorEngineStart);
  EXPECT_THAT(engine.error().message, HasSubstr("Missing X server or $DISPLAY"));
  // Nothing of another thread of Chromium's (the system bus, crash reporting) is in it.
  EXPECT_THAT(engine.error().message, ::testing::Not(HasSubstr("dbus")));
  EXPECT_THAT(engine.error().message, ::testing::Not(HasSubstr("crashpad")));
}

// Lines as Chromium writes them: its browser's main thread says why; its other threads and
// its crash reporter do not, and a process that printed no log line has its last word.
TEST(ChromiumReasonTest, TheBrowsersMainThreadSaysWhy) {
  const std::string crashpad =
      "[1217/142845.871672:ERROR:third_party/crashpad/crashpad/util/file/file_io_posix.cc:145] "
      "open /sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq: No such file or directory "
      "(2)\n";
  const std::string bus =
      "[22540:22596:1217/142851.065688:ERROR:dbus/bus.cc:405] Failed to connect to the bus: "
      "Failed to connect to socket /run/dbus/system_bus_socket: No such file or directory\n";
  struct Case {
    std::string log;
    pid_t browser;
    std::string reason;
  } cases[] = {
      {"[22273:22273:1217/142845.818447:FATAL:chrome/browser/process_singleton_posix.cc:315] "
       "Socket path too long: /tmp/x/SingletonSocket.\n" +
           crashpad,
       22273, "Socket path too long: /tmp/x/SingletonSocket."},
      {bus +
           "[22540:22540:1217/142851.157763:ERROR:ui/ozone/platform/x11/"
           "ozone_platform_x11.cc:257] Missing X server or $DISPLAY\n"
           "[22540:22540:1217/142851.157939:ERROR:ui/aura/env.cc:253] The platform failed to "
           "initialize.  Exiting.\n" +
           bus,
       22540, "Missing X server or $DISPLAY The platform failed to initialize.  Exiting."},
      // A renderer's line is no reason of the browser's.
      {"[900:900:1217/1.0:ERROR:x.cc:1] a renderer's trouble\n" + crashpad, 22540, ""},
      {"Opening in existing browser session.\n" + crashpad, 22540,
       "Opening in existing browser session."},
      {"", 1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::web::chromium_reason(c.log, c.browser), c.reason) << c.log;
}

// Chromium's own end reaches the host once, with its reason; the engine's shut-down is no
// such end.
TEST_F(EngineTest, ChromiumsOwnEndIsToldOnceAndTheShutDownIsNot) {
  Recorder ended;
  engine_->on_browser_ended([&](const std::string& reason) { ended.add("ended " + reason); });
  auto browser = open("/plain.html");
  ASSERT_TRUE(browser);
  ASSERT_EQ(::kill(engine_->process_id(), SIGKILL), 0);
  ASSERT_TRUE(ended.wait_for("ended"));
  EXPECT_FALSE(engine_->running());
  // A handler set once it has ended hears of it at once.
  Recorder late;
  engine_->on_browser_ended([&](const std::string&) { late.add("ended"); });
  EXPECT_TRUE(late.has("ended"));
  engine_.reset();
  EXPECT_EQ(ended.events().size(), 1u);

  platform::web::EngineSettings settings;
  settings.cache_path = cache_;
  settings.containment = true;
  auto second = platform::web::Engine::start(settings);
  ASSERT_TRUE(second.ok()) << second.error().message;
  Recorder shut;
  second.value()->on_browser_ended([&](const std::string&) { shut.add("ended"); });
  second.value().reset();
  EXPECT_TRUE(shut.events().empty());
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
  // Asked once the document is whole: while it is parsed its body may stand empty.
  Json::Value text = poll(*browser, "location.href === '" + address +
                                        "' && document.readyState === 'complete' ? "
                                        "document.body.innerText : null");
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
