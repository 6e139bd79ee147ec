// Shared memory against real Chromium: the platform's pages have it, each in a renderer
// process of its own, and a foreign site's frame inside such a page and a foreign pop-up
// run in other renderer processes without it. Chromium's own process page
// (chrome://process-internals) tells which renderer process holds each frame.
#include <gmock/gmock.h>

#include "platform/web/origin.h"
#include "testkit/child_process.h"
#include "tests/web/web_fixture.h"

namespace platform::web::testing {
namespace {

namespace test_platform = testpeers::test_platform;

// Every frame the process page lists: "Frame[process:routing]: ..., locked, site:... |
// url: ...", "OOPIF[...]" for an out-of-process frame.
constexpr const char* kReadProcesses = R"JS((function () {
  var out = [];
  (function walk(n) {
    if (n.tagName === 'CR-TREE-ITEM') {
      var m = /^(Frame|OOPIF)\[(\d+):\d+\]: (.*) \| url: (.*)$/.exec(n.label || '');
      if (m) out.push({oopif: m[1] === 'OOPIF', process: +m[2],
                       locked: (', ' + m[3] + ',').indexOf(', locked,') >= 0, url: m[4]});
    }
    if (n.shadowRoot) walk(n.shadowRoot);
    for (var c = n.firstElementChild; c; c = c.nextElementSibling) walk(c);
  })(document.documentElement);
  return out.length ? out : null;
})())JS";

constexpr const char* kProcessPage = "chrome://process-internals/#web-contents";

struct FrameProcess {
  bool oopif = false;
  int process = 0;
  bool locked = false;
  std::string url;
};

class IsolationTest : public WebTest {
 protected:
  void SetUp() override {
    WebTest::SetUp();
    if (HasFatalFailure())
      return;
    // The foreign site: a server of its own under another host name of loopback.
    test_platform::ServerOptions options;
    options.pages = std::filesystem::path(ATELION_SOURCE_DIR) / "tests/web/pages";
    auto foreign = test_platform::PlatformServer::start(options);
    ASSERT_TRUE(foreign.ok()) << foreign.error().message;
    foreign_.emplace(std::move(foreign).value());
  }
  void TearDown() override {
    foreign_.reset();
    WebTest::TearDown();
  }
  std::string foreign_url(const std::string& path) const {
    return "http://localhost:" + std::to_string(foreign_->port()) + path;
  }

  // The frames Chromium's process page lists once `ready` holds for them.
  std::vector<FrameProcess> processes(
      const std::function<bool(const std::vector<FrameProcess>&)>& ready) {
    platform::web::BrowserSettings settings;
    settings.url = kProcessPage;
    settings.client = &client_;
    auto page = engine_->create_browser(settings);
    EXPECT_TRUE(page.ok());
    if (!page.ok())
      return {};
    std::vector<FrameProcess> frames;
    const auto deadline = std::chrono::steady_clock::now() + kEventTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
      frames.clear();
      auto listed = page.value()->evaluate(kReadProcesses);
      if (listed.ok() && listed.value().isArray())
        for (const auto& f : listed.value())
          frames.push_back({f["oopif"].asBool(), f["process"].asInt(), f["locked"].asBool(),
                            f["url"].asString()});
      if (ready(frames))
        return frames;
      // The page lists what was there when it loaded: once it has listed, it is asked again.
      if (!frames.empty())
        page.value()->reload();
      std::this_thread::sleep_for(100ms);
    }
    return frames;
  }

  std::optional<test_platform::PlatformServer> foreign_;
};

const FrameProcess* find_frame(const std::vector<FrameProcess>& frames, const std::string& url,
                               bool oopif) {
  for (const auto& f : frames)
    if (f.url == url && f.oopif == oopif)
      return &f;
  return nullptr;
}

std::string describe(const std::vector<FrameProcess>& frames) {
  std::string text;
  for (const auto& f : frames)
    text += (f.oopif ? "OOPIF " : "frame ") + std::to_string(f.process) +
            (f.locked ? " locked " : " unlocked ") + f.url + "\n";
  return text;
}

TEST_F(IsolationTest, ForeignFramesAndPopUpsRunApartFromThePlatformsSharedMemory) {
  const std::string framed = foreign_url("/cross.html?framed");
  const std::string popup_url = foreign_url("/cross.html?popup");
  const std::string own = server_->url("/isolated.html?" + framed);
  auto browser = open("/isolated.html?" + framed);
  ASSERT_TRUE(browser);
  ASSERT_TRUE(client_.record.wait_for("load_end " + std::to_string(browser->identifier()) +
                                      " 200 " + framed + " sub"))
      << ::testing::PrintToString(client_.record.events());
  ASSERT_TRUE(browser->evaluate("window.open('" + popup_url + "', '_blank'); 1").ok());
  std::shared_ptr<platform::web::Browser> popup;
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        for (const auto& b : engine_->browsers())
          if (b->url() == popup_url && b->has_document())
            popup = b;
        return popup != nullptr;
      },
      kEventTimeoutMs));

  // The platform's page has shared memory; the foreign frame and the pop-up have none.
  auto own_memory = browser->evaluate("[crossOriginIsolated, typeof SharedArrayBuffer]");
  ASSERT_TRUE(own_memory.ok()) << own_memory.error().message;
  EXPECT_TRUE(own_memory.value()[0].asBool());
  EXPECT_EQ(own_memory.value()[1].asString(), "function");
  std::optional<platform::web::FrameInfo> foreign_frame;
  for (const auto& f : browser->frames())
    if (f.url == framed)
      foreign_frame = f;
  ASSERT_TRUE(foreign_frame);
  using Frame = std::pair<std::shared_ptr<platform::web::Browser>, std::int64_t>;
  for (const auto& [page, frame_id] : {Frame{browser, foreign_frame->id}, Frame{popup, 0}}) {
    auto memory = page->evaluate("[crossOriginIsolated, typeof SharedArrayBuffer]", frame_id);
    ASSERT_TRUE(memory.ok()) << memory.error().message;
    EXPECT_FALSE(memory.value()[0].asBool());
    EXPECT_EQ(memory.value()[1].asString(), "undefined");
  }

  // Each runs in a renderer process apart from the platform's page, which holds no
  // document of another site.
  auto frames = processes([&](const std::vector<FrameProcess>& listed) {
    return find_frame(listed, own, false) && find_frame(listed, framed, true) &&
           find_frame(listed, popup_url, false);
  });
  const FrameProcess* platform_page = find_frame(frames, own, false);
  const FrameProcess* in_page = find_frame(frames, framed, true);
  const FrameProcess* popped = find_frame(frames, popup_url, false);
  ASSERT_TRUE(platform_page && in_page && popped) << describe(frames);
  EXPECT_TRUE(platform_page->locked) << describe(frames);
  EXPECT_NE(in_page->process, platform_page->process) << describe(frames);
  EXPECT_NE(popped->process, platform_page->process) << describe(frames);
  for (const auto& f : frames) {
    if (f.process == platform_page->process) {
      EXPECT_TRUE(platform::web::same_origin(f.url, server_->origin())) << describe(frames);
    }
  }
}

// The platform's origin is its scheme, host and port: a page of the platform's own host on
// another port (a second server on loopback), or of the platform's address on the other
// scheme, is another origin. Neither gets shared memory or the extension, as a frame of the
// platform's page or as a page of its own.
TEST_F(IsolationTest, PagesOnAnotherPortOrSchemeOfThePlatformsHostHaveNoSharedMemory) {
  ASSERT_EQ(server_->origin().rfind("http://127.0.0.1:", 0), 0u) << server_->origin();
  ASSERT_NE(foreign_->port(), server_->port());
  const std::string other_port = foreign_->url("/cross.html?port");
  ASSERT_EQ(other_port.rfind("http://127.0.0.1:", 0), 0u) << other_port;
  constexpr const char* kSeen =
      "[crossOriginIsolated, typeof SharedArrayBuffer, typeof testMoudle].join(' ')";
  constexpr const char* kNothing = "false undefined undefined";

  auto browser = open("/isolated.html?" + other_port);
  ASSERT_TRUE(browser);
  ASSERT_TRUE(client_.record.wait_for("load_end " + std::to_string(browser->identifier()) +
                                      " 200 " + other_port + " sub"))
      << ::testing::PrintToString(client_.record.events());
  auto own = browser->evaluate(kSeen);
  ASSERT_TRUE(own.ok()) << own.error().message;
  EXPECT_EQ(own.value().asString(), "true function object");
  std::optional<platform::web::FrameInfo> framed;
  for (const auto& f : browser->frames())
    if (f.url == other_port)
      framed = f;
  ASSERT_TRUE(framed);
  auto in_frame = browser->evaluate(kSeen, framed->id);
  ASSERT_TRUE(in_frame.ok()) << in_frame.error().message;
  EXPECT_EQ(in_frame.value().asString(), kNothing);

  const std::uint64_t shared_before = engine_->call_counts().in_shared_memory;
  platform::web::BrowserSettings settings;
  settings.url = other_port;
  settings.client = &client_;
  auto page = engine_->create_browser(settings);
  ASSERT_TRUE(page.ok());
  ASSERT_TRUE(client_.record.wait_for("load_end " + std::to_string(page.value()->identifier()) +
                                      " 200 " + other_port));
  auto alone = page.value()->evaluate(kSeen);
  ASSERT_TRUE(alone.ok()) << alone.error().message;
  EXPECT_EQ(alone.value().asString(), kNothing);

  // With the platform at https, its own address over plain http is another origin.
  engine_->set_platform_origin("https://127.0.0.1:" + std::to_string(server_->port()));
  auto plain = open("/plain.html?scheme");
  ASSERT_TRUE(plain);
  auto other_scheme = plain->evaluate(kSeen);
  ASSERT_TRUE(other_scheme.ok()) << other_scheme.error().message;
  EXPECT_EQ(other_scheme.value().asString(), kNothing);
  EXPECT_EQ(engine_->call_counts().in_shared_memory, shared_before);
}

// Without strict site isolation no page gets shared memory: every call takes the request.
class SiteIsolationOffTest : public WebTest {
  void configure(platform::web::EngineSettings& settings) override {
    settings.extra_switches = {"--disable-site-isolation-trials"};
  }
};

TEST_F(SiteIsolationOffTest, PlatformPagesHaveNoSharedMemory) {
  auto browser = open("/plain.html");
  ASSERT_TRUE(browser);
  auto calls = browser->evaluate(
      "[crossOriginIsolated, typeof SharedArrayBuffer, testMoudle.add(1, 2), testMoudle.add(2, "
      "3)]");
  ASSERT_TRUE(calls.ok()) << calls.error().message;
  EXPECT_FALSE(calls.value()[0].asBool());
  EXPECT_EQ(calls.value()[1].asString(), "undefined");
  EXPECT_EQ(calls.value()[3].asInt(), 5);
  EXPECT_EQ(engine_->call_counts().in_shared_memory, 0u);
}

// Platform pages are taken whole only up to a bound: a page without end fails its load and
// leaves Chromium as it was; a page that says it is larger goes on as a stream, without
// shared memory.
class WholePageTest : public WebTest {
 protected:
  static constexpr size_t kLimit = 256 * 1024;
  void configure(platform::web::EngineSettings& settings) override {
    settings.whole_page_limit = kLimit;
  }
};

TEST_F(WholePageTest, AnEndlessPageFailsItsLoadAndALargeOneStreamsWithoutTheHeader) {
  testpeers::test_platform::Reply endless;
  endless.headers = {{"Content-Type", "text/html; charset=utf-8"}};
  endless.body = "<!doctype html><title>endless</title>";
  for (int i = 0; i < 400; ++i)
    endless.body += "<p>" + std::to_string(i) + " a page that never ends</p>\n";
  endless.fault = testpeers::test_platform::Fault::kEndless;
  ASSERT_TRUE(server_->set_reply("GET", "/endless.html", endless).ok());
  testpeers::test_platform::Reply large;
  large.headers = {{"Content-Type", "text/html; charset=utf-8"}};
  large.body =
      "<!doctype html><title>large</title><pre id=p>" + std::string(2 * kLimit, 'x') + "</pre>";
  ASSERT_TRUE(server_->set_reply("GET", "/large.html", large).ok());

  platform::web::BrowserSettings settings;
  settings.url = server_->url("/endless.html");
  settings.client = &client_;
  auto created = engine_->create_browser(settings);
  ASSERT_TRUE(created.ok());
  auto browser = created.value();
  const std::string id = std::to_string(browser->identifier());
  ASSERT_TRUE(
      client_.record.wait_for("load_error " + id + " -8 net::ERR_FILE_TOO_BIG " + settings.url))
      << ::testing::PrintToString(client_.record.events());
  // Chromium is as it was: the same process loads the next page.
  const pid_t chromium = engine_->process_id();
  browser->load_url(server_->url("/large.html"));
  ASSERT_TRUE(client_.record.wait_for("load_end " + id + " 200 " + server_->url("/large.html")))
      << ::testing::PrintToString(client_.record.events());
  EXPECT_TRUE(engine_->running());
  EXPECT_EQ(engine_->process_id(), chromium);
  auto page = browser->evaluate(
      "[document.getElementById('p').textContent.length, "
      "crossOriginIsolated, testMoudle.add(2, 3)]");
  ASSERT_TRUE(page.ok()) << page.error().message;
  EXPECT_EQ(page.value()[0].asUInt(), 2 * kLimit);
  EXPECT_FALSE(page.value()[1].asBool());
  EXPECT_EQ(page.value()[2].asInt(), 5);  // calls take the request
  // Only one of the reports is the host's: no second failure of the same load.
  int failures = 0;
  for (const auto& e : client_.record.events())
    failures += e.rfind("load_error " + id, 0) == 0;
  EXPECT_EQ(failures, 1);
}

}  // namespace
}  // namespace platform::web::testing
