// Extensions against real Chromium: synchronous native calls in order, from frames, in
// the load event, while the handler runs a modal loop; foreign frames refused.
#include <gmock/gmock.h>

#include "platform/win/windows.h"
#include "tests/web/web_fixture.h"

namespace web_test {
namespace {

using platform::web::Value;
using ExtensionTest = WebTest;

constexpr platform::win::Uint WM_ASK_MAIN = platform::win::WM_USER + 5;

TEST_F(ExtensionTest, ThousandCallsInOrderWhileParsingAndInTheLoadEvent) {
  auto browser = open("/calls.html");
  ASSERT_TRUE(browser);
  Json::Value report = poll(*browser, "window.report && window.report.load && window.report");
  ASSERT_TRUE(report.isObject()) << ::testing::PrintToString(client_.record.events());
  EXPECT_EQ(report["parse"].asString(), "parsing");
  EXPECT_EQ(report["global"].asString(), "function");  // the module's function as a global
  EXPECT_EQ(report["load"]["ok"].asInt(), 1000);
  EXPECT_EQ(report["load"]["firstBad"].asInt(), -1);
  EXPECT_TRUE(natives_->on_renderer_thread);

  // After a reload the new document has the extension again.
  browser->reload();
  ASSERT_TRUE(
      client_.record.wait_for("title " + std::to_string(browser->identifier()) + " calls done"));
}

TEST_F(ExtensionTest, ValuesErrorsAndUnicodeCrossTheBridge) {
  auto browser = open("/plain.html");
  ASSERT_TRUE(browser);
  struct Case {
    const char* script;
    const char* expected;
  };
  const Case cases[] = {
      {"testMoudle.kind(undefined, null, true, 7, 2.5, 's', {a: [1, 'x']})",
       R"(undefined,null,bool,int,double,string,object:{"a":[1,"x"]})"},
      {"testMoudle.kind(-2147483648, 2147483648, [1, 2])",
       "int,double,object:[1,2],undefined,undefined,undefined,undefined"},
      {"String(testMoudle.echo())", "undefined"},
      {"String(testMoudle.echo(null))", "null"},
      {"typeof testMoudle.echo(false)", "boolean"},
      {"testMoudle.echo('\\u4e2d\\u6587 \\u0000 \" \\n \\ud83d\\ude00') === "
       "'\\u4e2d\\u6587 \\u0000 \" \\n \\ud83d\\ude00' ? 'same' : 'changed'",
       "same"},
      {"try { testMoudle.fail(); 'no throw' } catch (e) { e instanceof Error ? e.message : 'odd' }",
       "disk full"},
      {"String(testMoudle.add('1', 2))", "undefined"},  // not handled: undefined
      {"echo('as a global')", "as a global"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto value = browser->evaluate(c.script);
    ASSERT_TRUE(value.ok()) << value.error().message;
    EXPECT_EQ(value.value().asString(), c.expected);
  }
  // A page that replaces XMLHttpRequest and JSON afterwards does not break the bridge.
  auto value = browser->evaluate(
      "XMLHttpRequest = null; JSON.parse = function () { return {s: 'forged'}; };"
      "testMoudle.add(20, 22)");
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value.value().asInt(), 42);
}

TEST_F(ExtensionTest, SameOriginFrameCallsAndForeignFrameIsRefused) {
  auto browser = open("/frames.html");
  ASSERT_TRUE(browser);
  Json::Value reports =
      poll(*browser, "window.reports.child && window.reports.foreign && window.reports");
  ASSERT_TRUE(reports.isObject()) << ::testing::PrintToString(client_.record.events());
  EXPECT_EQ(reports["child"]["ok"].asInt(), 1000);
  EXPECT_EQ(reports["foreign"]["ext"].asString(), "undefined");
  EXPECT_EQ(reports["foreign"]["native"].asString(), "undefined");
  EXPECT_EQ(reports["foreign"]["forged"].asString(), "refused");
  EXPECT_FALSE(natives_->calls.has("echo forged"));
  // The foreign frame is a frame of this browser all the same.
  bool foreign_frame = false;
  for (const auto& f : browser->frames())
    if (f.url.find("http://localhost:") == 0)
      foreign_frame = !f.is_main;
  EXPECT_TRUE(foreign_frame);
}

TEST_F(ExtensionTest, HandlerSendsToTheMainThreadAndRunsAModalLoopWhileThePageWaits) {
  namespace win = platform::win;
  auto main_window = win::create_window(
      {"WebTestMain", "main", 0, 0, win::kNoWindow, win::kNoWindow, {}},
      [](win::Hwnd, win::Uint message, win::WParam, win::LParam) -> win::LResult {
        return message == WM_ASK_MAIN ? 40 : 0;
      });
  ASSERT_TRUE(main_window.ok());
  win::Hwnd main_hwnd = main_window.value();
  std::shared_ptr<platform::web::Browser> browser;
  natives_->modal = [&](const std::vector<Value>&) {
    // Sends to the main thread, then runs a modal loop on this thread until a timer ends it.
    win::LResult answer = win::send_message(main_hwnd, WM_ASK_MAIN, 0, 0);
    win::ModalLoop loop;
    auto box = win::create_window({"WebTestBox", "box", 0, 0, win::kNoWindow, win::kNoWindow, {}},
                                  [&loop](win::Hwnd, win::Uint message, win::WParam, win::LParam) {
                                    if (message == win::WM_TIMER)
                                      loop.end(2);
                                    return win::LResult{0};
                                  });
    win::set_timer(box.value(), 1, 50);
    int ended = loop.run();
    (void)win::destroy_window(box.value());
    // Script for the waiting page is queued, not run while the page is blocked.
    browser->execute_javascript("window.queued = (window.queued || 0) + 1");
    natives_->calls.add("modal done");
    return Value::integer(static_cast<int>(answer) + ended);
  };
  browser = open("/plain.html");
  ASSERT_TRUE(browser);
  browser->execute_javascript(
      "window.modalResult = testMoudle.modal(); window.after = window.queued;");
  // The main thread serves messages meanwhile, as the client's UI thread does.
  auto deadline = std::chrono::steady_clock::now() + kEventTimeout;
  while (!natives_->calls.has("modal done") && std::chrono::steady_clock::now() < deadline) {
    win::Msg msg;
    while (win::peek_message(&msg, win::PM_REMOVE))
      win::dispatch_message(msg);
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(natives_->calls.has("modal done"));
  Json::Value result =
      poll(*browser,
           "window.modalResult !== undefined && window.queued !== undefined ? "
           "[window.modalResult, window.after === undefined, window.queued] : null");
  ASSERT_TRUE(result.isArray());
  EXPECT_EQ(result[0].asInt(), 42);
  EXPECT_TRUE(result[1].asBool());  // the queued script ran after the call returned
  EXPECT_EQ(result[2].asInt(), 1);
  (void)win::destroy_window(main_hwnd);
}

}  // namespace
}  // namespace web_test
