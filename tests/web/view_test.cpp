// What the host's page windows need of the engine, against real Chromium: a pop-up
// adopted into a browser the host gives, a page's own close that the host may refuse,
// titles that come from the top document only (also with cross-site frames); and the
// renderer side's hooks with process messages both ways.
#include <gmock/gmock.h>

#include "platform/web/render_process.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"
#include "tests/web/web_fixture.h"

namespace platform::web::testing {
namespace {

namespace web = platform::web;
namespace win = platform::win;
using ::testing::HasSubstr;
using ::testing::Not;

std::string id_of(const web::Browser& b) {
  return std::to_string(b.identifier());
}

class ViewTest : public WebTest {
 protected:
  RecordingClient view_;  // the client of the host's page window; outlives the engine
};

TEST_F(ViewTest, PopupGoesIntoTheBrowserTheHostGivesAndKeepsItsOpener) {
  auto frame = win::create_window(
      {"WebTestFrame",
       "请选择",
       win::WS_POPUP,
       0,
       win::kNoWindow,
       win::kNoWindow,
       {0, 0, 720, 500}},
      [](win::Hwnd, win::Uint, win::WParam, win::LParam) { return win::LResult{0}; });
  ASSERT_TRUE(frame.ok());
  std::shared_ptr<web::Browser> given;
  client_.new_window = [&](web::Browser&, const web::PopupRequest& request) {
    client_.record.add("new_window " + request.target_url);
    web::BrowserSettings settings;
    settings.parent = frame.value();
    settings.rect = {0, 0, 720, 500};
    settings.client = &view_;
    auto made = engine_->create_browser(settings);
    given = made.ok() ? made.value() : nullptr;
    return given;
  };
  auto opener = open("/opener.html");
  ASSERT_TRUE(opener);
  ASSERT_TRUE(server_->clear_requests().ok());
  const std::string target = server_->url("/popup.html?adopt");
  ASSERT_TRUE(opener->evaluate("window.w = window.open('/popup.html?adopt', 'n'); 1").ok());

  auto loaded = view_.record.wait_for("load_end ");
  ASSERT_TRUE(loaded) << ::testing::PrintToString(view_.record.events());
  ASSERT_TRUE(given);
  EXPECT_EQ(*loaded, "load_end " + id_of(*given) + " 200 " + target);
  EXPECT_TRUE(client_.record.has("new_window " + target));
  EXPECT_TRUE(view_.record.has("created popup " + id_of(*given)));
  EXPECT_TRUE(given->is_popup());
  EXPECT_EQ(given->url(), target);
  EXPECT_EQ(win::get_parent(given->window()), frame.value());
  // The opener still holds the window it opened.
  auto seen = opener->evaluate("w.closed ? 'closed' : w.document.title");
  ASSERT_TRUE(seen.ok()) << seen.error().message;
  EXPECT_EQ(seen.value().asString(), "popup");
  // The page kept its blank window and still has the extensions and reports its title.
  auto echoed = given->evaluate("testMoudle.echo('adopted')");
  ASSERT_TRUE(echoed.ok()) << echoed.error().message;
  EXPECT_EQ(echoed.value().asString(), "adopted");
  EXPECT_TRUE(view_.record.wait_for("title " + id_of(*given) + " popup"));
  // No pop-up browser of the opener's client, and the given browser's own page is gone.
  EXPECT_FALSE(client_.record.has("created popup"));
  EXPECT_EQ(engine_->browsers().size(), 2u);
  auto requests = server_->requests();
  ASSERT_TRUE(requests.ok());
  int asked = 0;
  for (const auto& r : requests.value())
    asked += r.query == "adopt";
  EXPECT_EQ(asked, 1);

  given->close(true);
  EXPECT_TRUE(view_.record.wait_for("closed " + id_of(*given)));
  EXPECT_FALSE(opener->closed());
  // Cleanup: a window that is gone already needs no destroying.
  (void)win::destroy_window(frame.value());
}

TEST_F(ViewTest, ABrowserWithoutExtensionsOffersNoneToPlatformPagesNorToAPopUpItTakes) {
  web::BrowserSettings plain;
  plain.url = server_->url("/plain.html");
  plain.client = &view_;
  plain.offer_extensions = false;
  auto page = engine_->create_browser(plain);
  ASSERT_TRUE(page.ok());
  ASSERT_TRUE(view_.record.wait_for("load_end " + id_of(*page.value()) + " 200 " + plain.url));
  auto kind = page.value()->evaluate("typeof testMoudle");
  ASSERT_TRUE(kind.ok()) << kind.error().message;
  EXPECT_EQ(kind.value().asString(), "undefined");

  // The platform's page opens a pop-up; the host takes it into a browser without them.
  std::shared_ptr<web::Browser> given;
  client_.new_window = [&](web::Browser&, const web::PopupRequest&) {
    web::BrowserSettings settings;
    settings.client = &view_;
    settings.offer_extensions = false;
    auto made = engine_->create_browser(settings);
    given = made.ok() ? made.value() : nullptr;
    client_.record.add("new_window");
    return given;
  };
  auto opener = open("/opener.html");
  ASSERT_TRUE(opener);
  ASSERT_TRUE(opener->evaluate("window.w = window.open('/popup.html?plain', 'n'); 1").ok());
  // The recorder's lock hands `given` over from the engine's thread.
  ASSERT_TRUE(client_.record.wait_for("new_window"));
  ASSERT_TRUE(given);
  ASSERT_TRUE(view_.record.wait_for("load_end " + id_of(*given) + " 200 " +
                                    server_->url("/popup.html?plain")))
      << ::testing::PrintToString(view_.record.events());
  // Its page keeps the blank window the opener's origin made, and what that window was
  // given, but no call goes through.
  auto called = given->evaluate(
      "(function () { try { testMoudle.echo('adopted'); return 'answered'; }"
      " catch (e) { return 'refused'; } })()");
  ASSERT_TRUE(called.ok()) << called.error().message;
  EXPECT_EQ(called.value().asString(), "refused");
  EXPECT_FALSE(natives_->calls.has("echo adopted"));
  // The opener keeps its own.
  auto echoed = opener->evaluate("testMoudle.echo('still')");
  ASSERT_TRUE(echoed.ok()) << echoed.error().message;
  EXPECT_EQ(echoed.value().asString(), "still");
}

TEST_F(ViewTest, PagesOwnCloseIsTheHostsToRefuse) {
  client_.cancel_page_close = true;
  auto browser = open("/plain.html");
  ASSERT_TRUE(browser);
  const std::string id = id_of(*browser);
  ASSERT_TRUE(browser->evaluate("window.close(); 1").ok());
  ASSERT_TRUE(client_.record.wait_for("page_close_cancelled " + id));
  auto title = browser->evaluate("document.title");
  ASSERT_TRUE(title.ok());
  EXPECT_EQ(title.value().asString(), "plain");
  EXPECT_FALSE(browser->closed());
  EXPECT_FALSE(client_.record.has("closed " + id));

  client_.cancel_page_close = false;
  ASSERT_TRUE(browser->evaluate("window.close(); 1").ok());
  ASSERT_TRUE(client_.record.wait_for("closed " + id))
      << ::testing::PrintToString(client_.record.events());
  EXPECT_TRUE(browser->closed());
}

TEST_F(ViewTest, TitlesComeFromTheTopDocumentAlsoWithCrossSiteFrames) {
  auto browser = open("/titles.html");
  ASSERT_TRUE(browser);
  const std::string id = id_of(*browser);
  ASSERT_TRUE(client_.record.wait_for("title " + id + " main after frame"))
      << ::testing::PrintToString(client_.record.events());
  // The cross-site child did retitle its own document...
  std::optional<web::FrameInfo> child;
  for (const auto& f : browser->frames())
    if (f.url.rfind("http://localhost:", 0) == 0)
      child = f;
  ASSERT_TRUE(child);
  EXPECT_FALSE(child->is_main);
  auto child_title = browser->evaluate("document.title", child->id);
  ASSERT_TRUE(child_title.ok()) << child_title.error().message;
  EXPECT_EQ(child_title.value().asString(), "child again");
  // ...but only the top document's titles reached the host.
  for (const auto& e : client_.record.events()) {
    if (e.rfind("title ", 0) == 0) {
      EXPECT_THAT(e, Not(HasSubstr("child"))) << e;
    }
  }

  // The main frame crossing to another site (another renderer) still reports its title.
  const std::string cross = "http://localhost:" + std::to_string(server_->port()) + "/cross.html";
  browser->load_url(cross);
  EXPECT_TRUE(client_.record.wait_for("title " + id + " cross site"))
      << ::testing::PrintToString(client_.record.events());
}

// The renderer side: registers one more extension, records contexts and messages, and
// answers a "ping" with a "pong" to the browser side.
class RecordingRenderer : public web::RenderProcessHandler {
 public:
  void on_web_kit_initialized(web::ExtensionRegistrar& registrar) override {
    check_thread();
    record.add("webkit");
    web::Extension late;
    late.name = "v8/lateMoudle";
    late.code =
        "var lateMoudle;if (!lateMoudle)  lateMoudle = {};(function() {"
        "  lateMoudle.echo = function(text) {    native function echo();    return echo(text);  };"
        "})();";
    late.handler = natives;
    registrar.register_extension(late);
  }
  void on_context_created(web::Browser&, const web::FrameInfo& frame,
                          bool has_extensions) override {
    check_thread();
    record.add(std::string("context ") + (frame.is_main ? "main " : "sub ") +
               (has_extensions ? "1 " : "0 ") + frame.url);
  }
  bool on_process_message_received(web::Browser& browser, web::ProcessId source,
                                   const web::ProcessMessage& message) override {
    check_thread();
    record.add("message " + message.name + " " + std::to_string(message.arguments.size()) +
               (source == web::ProcessId::kBrowser ? " from browser" : " from renderer"));
    if (message.name == "ping")
      browser.send_process_message(web::ProcessId::kBrowser, {"pong", {}});
    return true;
  }

  Recorder record;
  std::shared_ptr<TestNatives> natives;
  web::Engine* engine = nullptr;
  std::atomic<bool> on_renderer_thread{true};

 private:
  void check_thread() {
    if (engine && !engine->on_renderer_thread())
      on_renderer_thread = false;
  }
};

class RenderHookTest : public WebTest {
 protected:
  void configure(web::EngineSettings& settings) override {
    renderer_.natives = natives_;
    settings.render_process_handler = &renderer_;
  }
  RecordingRenderer renderer_;
};

TEST_F(RenderHookTest, HooksRunOnTheRendererThreadAndMessagesCrossBothWays) {
  // Registered during the start, before any page.
  EXPECT_EQ(renderer_.record.events(), std::vector<std::string>{"webkit"});
  renderer_.engine = engine_.get();
  auto browser = open("/nested.html");
  ASSERT_TRUE(browser);
  const std::string own = server_->url("/child_plain.html");
  const std::string foreign = "http://localhost:" + std::to_string(server_->port()) + "/cross.html";
  EXPECT_TRUE(renderer_.record.wait_for("context main 1 " + server_->url("/nested.html")));
  EXPECT_TRUE(renderer_.record.wait_for("context sub 1 " + own));
  EXPECT_TRUE(renderer_.record.wait_for("context sub 0 " + foreign))
      << ::testing::PrintToString(renderer_.record.events());

  // The extension registered by the hook works like the others.
  auto late = browser->evaluate("lateMoudle.echo('late')");
  ASSERT_TRUE(late.ok()) << late.error().message;
  EXPECT_EQ(late.value().asString(), "late");

  ASSERT_TRUE(browser->send_process_message(
      web::ProcessId::kRenderer,
      {"ping", {web::Value::string("a"), web::Value::integer(2), web::Value::null(), {}}}));
  EXPECT_TRUE(renderer_.record.wait_for("message ping 4 from browser"));
  EXPECT_TRUE(
      client_.record.wait_for("browser_message " + id_of(*browser) + " pong from renderer"));
  EXPECT_TRUE(renderer_.on_renderer_thread);
}

TEST_F(RenderHookTest, ScriptForTheCallingFrameGoesThereAfterTheCall) {
  std::atomic<std::int64_t> called_from{0};
  natives_->modal = [&](const std::vector<web::Value>&) {
    const web::CallContext* call = web::current_call_context();
    if (!call)
      return web::Value::string("no call");
    called_from = call->frame_id;
    call->browser->execute_javascript("window.inContext = location.pathname", call->frame_id);
    return web::Value::string("called");
  };
  auto browser = open("/nested.html");
  ASSERT_TRUE(browser);
  std::optional<web::FrameInfo> child;
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        for (const auto& f : browser->frames())
          if (f.url == server_->url("/child_plain.html"))
            child = f;
        return child.has_value();
      },
      kEventTimeoutMs));
  auto answer = browser->evaluate("testMoudle.modal()", child->id);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(answer.value().asString(), "called");
  EXPECT_EQ(called_from.load(), child->id);
  Json::Value seen;
  EXPECT_TRUE(testkit::WaitFor(
      [&] {
        auto value = browser->evaluate("window.inContext || null", child->id);
        if (value.ok())
          seen = value.value();
        return !seen.isNull();
      },
      kEventTimeoutMs));
  EXPECT_EQ(seen.asString(), "/child_plain.html");
  auto main = browser->evaluate("String(window.inContext)");
  ASSERT_TRUE(main.ok());
  EXPECT_EQ(main.value().asString(), "undefined");
  EXPECT_EQ(web::current_call_context(), nullptr);
}

}  // namespace
}  // namespace platform::web::testing
