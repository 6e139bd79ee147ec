// Extensions against real Chromium: synchronous native calls in order, from frames, in
// the load event, while the handler runs a modal loop; foreign frames refused; both
// carriers of a call.
#include <gmock/gmock.h>

#include "platform/ui/users/message_box.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"
#include "tests/web/web_fixture.h"

namespace platform::web::testing {
namespace {

using platform::web::Value;
using ExtensionTest = WebTest;

constexpr platform::win::Uint WM_ASK_MAIN = platform::win::WM_USER + 5;

TEST_F(ExtensionTest, ThousandCallsInOrderWhileParsingAndInTheLoadEvent) {
  auto browser = open("/calls.html", kThousandCallsTimeout);
  ASSERT_TRUE(browser);
  Json::Value report =
      poll(*browser, "window.report && window.report.load && window.report", kThousandCallsTimeout);
  ASSERT_TRUE(report.isObject()) << ::testing::PrintToString(client_.record.events());
  EXPECT_EQ(report["parse"].asString(), "parsing");
  EXPECT_EQ(report["global"].asString(), "function");  // the module's function as a global
  EXPECT_EQ(report["load"]["ok"].asInt(), 1000);
  EXPECT_EQ(report["load"]["firstBad"].asInt(), -1);
  EXPECT_TRUE(natives_->on_renderer_thread);
  // The load waited for the document's worker: the load event's calls, made in one task
  // that leaves the worker no turn to start, all take shared memory (the call made while
  // parsing came before it, by request).
  EXPECT_EQ(engine_->call_counts().in_shared_memory, 1000u);

  // After a reload the new document has the extension again.
  browser->reload();
  ASSERT_TRUE(client_.record.wait_for(
      "title " + std::to_string(browser->identifier()) + " calls done", kThousandCallsTimeout));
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
  auto browser = open("/frames.html", kThousandCallsTimeout);
  ASSERT_TRUE(browser);
  Json::Value reports =
      poll(*browser, "window.reports.child && window.reports.foreign && window.reports",
           kThousandCallsTimeout);
  ASSERT_TRUE(reports.isObject()) << ::testing::PrintToString(client_.record.events());
  EXPECT_EQ(reports["child"]["ok"].asInt(), 1000);
  EXPECT_EQ(reports["foreign"]["ext"].asString(), "undefined");
  EXPECT_EQ(reports["foreign"]["native"].asString(), "undefined");
  EXPECT_EQ(reports["foreign"]["forged"].asString(), "refused");
  EXPECT_FALSE(natives_->calls.has("echo forged"));
  // A call of the main page runs after the forged binding call has been dealt with.
  ASSERT_TRUE(browser->evaluate("testMoudle.add(1, 2)").ok());
  EXPECT_EQ(reports["foreign"]["bound"].asString(), "function");
  for (const auto& call : natives_->calls.events())
    EXPECT_THAT(call, ::testing::Not(::testing::HasSubstr("forged binding")));
  // The foreign frame is a frame of this browser all the same.
  bool foreign_frame = false;
  for (const auto& f : browser->frames())
    if (f.url.find("http://localhost:") == 0)
      foreign_frame = !f.is_main;
  EXPECT_TRUE(foreign_frame);
}

TEST_F(ExtensionTest, HandlerSendsToTheMainThreadAndRunsModalLoopsWhileThePageWaits) {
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
    // Cleanup: a window that is gone already needs no destroying.
    (void)win::destroy_window(box.value());
    // And a message box, which the test's script answers.
    if (platform::ui::message_box(win::kNoWindow, "go on?", "询问", platform::ui::MB_YESNO) !=
        platform::ui::IDYES)
      ended = -100;
    // Script for the waiting page is queued, not run while the page is blocked.
    browser->execute_javascript("window.queued = (window.queued || 0) + 1");
    natives_->calls.add("modal done");
    return Value::integer(static_cast<int>(answer) + ended);
  };
  platform::ui::ScriptedUser user;
  user.answer("go on?", platform::ui::IDYES);
  platform::ui::User* previous = platform::ui::set_user(&user);
  browser = open("/plain.html");
  ASSERT_TRUE(browser);
  browser->execute_javascript(
      "window.modalResult = testMoudle.modal(); window.after = window.queued;");
  // The main thread serves messages meanwhile, as the client's UI thread does.
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        win::Msg msg;
        while (win::peek_message(&msg, win::PM_REMOVE))
          win::dispatch_message(msg);
        return natives_->calls.has("modal done");
      },
      kEventTimeoutMs));
  Json::Value result =
      poll(*browser,
           "window.modalResult !== undefined && window.queued !== undefined ? "
           "[window.modalResult, window.after === undefined, window.queued] : null");
  ASSERT_TRUE(result.isArray());
  EXPECT_EQ(result[0].asInt(), 42);
  EXPECT_TRUE(result[1].asBool());  // the queued script ran after the call returned
  EXPECT_EQ(result[2].asInt(), 1);
  platform::ui::set_user(previous);
  EXPECT_EQ(user.message_lines().size(), 1u);
  // Cleanup: a window that is gone already needs no destroying.
  (void)win::destroy_window(main_hwnd);
}

TEST_F(ExtensionTest, CallsTakeSharedMemoryAndTheRequestWhenTheyOutlastTheWaitOrDoNotFit) {
  auto browser = open("/plain.html");
  ASSERT_TRUE(browser);
  // The worker announces itself shortly after the document starts.
  auto deadline = std::chrono::steady_clock::now() + kEventTimeout;
  while (engine_->call_counts().in_shared_memory == 0 &&
         std::chrono::steady_clock::now() < deadline)
    ASSERT_TRUE(browser->evaluate("testMoudle.add(1, 1)").ok());
  ASSERT_GT(engine_->call_counts().in_shared_memory, 0u);
  auto before = engine_->call_counts();
  auto quick = browser->evaluate(
      "var ok = 0; for (var i = 0; i < 200; i++) if (testMoudle.add(i, 1) === i + 1) ok++; ok", 0,
      kThousandCallsTimeout);
  ASSERT_TRUE(quick.ok());
  EXPECT_EQ(quick.value().asInt(), 200);
  auto after = engine_->call_counts();
  EXPECT_GE(after.in_shared_memory - before.in_shared_memory, 190u);

  // A call longer than the page's wait runs once; the page's request gets its answer.
  const int ran = natives_->count;
  auto slow = browser->evaluate("testMoudle.wait(" +
                                std::to_string(3 * platform::web::kSharedWaitMs) + ")");
  ASSERT_TRUE(slow.ok());
  EXPECT_EQ(slow.value().asInt(), ran + 1);
  EXPECT_EQ(natives_->count, ran + 1);
  EXPECT_GT(engine_->call_counts().by_request, after.by_request);

  // An answer larger than the shared memory comes whole, by request.
  auto large = browser->evaluate(
      "var big = new Array(50001).join('\\u4e2d\\ud83d\\ude00'); testMoudle.echo(big) === big");
  ASSERT_TRUE(large.ok());
  EXPECT_TRUE(large.value().asBool());
}

TEST_F(ExtensionTest, APopUpsPageKeepingTheBlankWindowGetsSharedMemoryOfItsOwn) {
  auto opener = open("/opener.html");
  ASSERT_TRUE(opener);
  ASSERT_TRUE(opener->evaluate("window.open('/popup_calls.html?same', ''); 1").ok());
  std::shared_ptr<platform::web::Browser> popup;
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        for (const auto& b : engine_->browsers())
          if (b != opener && b->url().find("popup_calls.html") != std::string::npos)
            popup = b;
        return popup != nullptr;
      },
      kEventTimeoutMs));
  // Its first call came by request and started the document's worker.
  ASSERT_TRUE(poll(*popup, "window.report === 'from popup' || null").asBool());
  auto before = engine_->call_counts();
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        auto r = popup->evaluate("testMoudle.add(2, 3)");
        return r.ok() && r.value().asInt() == 5 &&
               engine_->call_counts().in_shared_memory > before.in_shared_memory;
      },
      kEventTimeoutMs));
}

// A host that closes refuses the page's calls from then on: the call that runs goes on to
// its end, and every later one throws the host's reason without its handler running.
TEST_F(ExtensionTest, RefusedCallsThrowTheReasonAndRunNoHandlerWhileTheRunningOneEnds) {
  auto browser = open("/plain.html");
  ASSERT_TRUE(browser);
  EXPECT_FALSE(engine_->calls_running());
  const int ran = natives_->count + 1;
  const auto before = engine_->call_counts();
  browser->execute_javascript("window.waited = testMoudle.wait(1500);");
  // The call counts as running from before its handler starts: the refusal comes once the
  // handler has begun.
  ASSERT_TRUE(testkit::WaitFor([&] { return engine_->calls_running() && natives_->count == ran; },
                               kEventTimeoutMs));
  engine_->refuse_calls("the host is closing");
  ASSERT_TRUE(testkit::WaitFor([&] { return !engine_->calls_running(); }, kEventTimeoutMs));
  EXPECT_EQ(poll(*browser, "window.waited === undefined ? null : window.waited").asInt(), ran);
  // It went into shared memory and outlasted the page's wait there: the page's request for
  // it came once calls were refused, and got the answer of the call that ran.
  EXPECT_EQ(engine_->call_counts().in_shared_memory - before.in_shared_memory, 1u);
  EXPECT_EQ(engine_->call_counts().by_request - before.by_request, 1u);
  auto refused = browser->evaluate(
      "var got = []; for (var i = 0; i < 3; i++) {"
      "  try { got.push('ran ' + testMoudle.echo('late')); } catch (e) { got.push(e.message); } }"
      "got");
  ASSERT_TRUE(refused.ok()) << refused.error().message;
  for (const auto& answer : refused.value())
    EXPECT_EQ(answer.asString(), "the host is closing");
  EXPECT_EQ(natives_->count, ran);
  EXPECT_FALSE(engine_->calls_running());
}

TEST_F(ExtensionTest, ALateCopyOfACallNeverRunsTwice) {
  auto browser = open("/plain.html");
  ASSERT_TRUE(browser);
  // Calls of one document by request, as the bridge makes them; then the first again,
  // once its answer has left the replays, and the latest again, which is replayed.
  const std::string open_bridge =
      "  x.open('POST', '" + std::string(platform::web::kBridgeUrl) + "', false);";
  const std::string script =
      "function c(q) { var x = new XMLHttpRequest();" + open_bridge +
      "  x.send(JSON.stringify({k: 'call', x: 'v8/testMoudle', f: 'echo',"
      "                         a: [{s: 'late ' + q}], id: 'doc:' + q, q: q}));"
      "  return JSON.parse(x.responseText); }"
      "for (var q = 1; q <= 70; q++) c(q);"
      "[c(1).e, c(70).s]";
  auto result = browser->evaluate(script, 0, kThousandCallsTimeout);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result.value()[0].asString(), "native call answered already");
  EXPECT_EQ(result.value()[1].asString(), "late 70");
  int first = 0, latest = 0;
  for (const auto& call : natives_->calls.events()) {
    first += call.rfind("echo late 1 ", 0) == 0;
    latest += call.rfind("echo late 70 ", 0) == 0;
  }
  EXPECT_EQ(first, 1);
  EXPECT_EQ(latest, 1);
}

// With shared-memory calls off, every call takes the request, and pages have no
// SharedArrayBuffer of the engine's making.
class RequestOnlyTest : public WebTest {
  void configure(platform::web::EngineSettings& settings) override {
    settings.shared_memory_calls = false;
  }
};

TEST_F(RequestOnlyTest, CallsGoByRequestInOrder) {
  auto browser = open("/plain.html");
  ASSERT_TRUE(browser);
  auto calls = browser->evaluate(
      "var ok = 0; for (var i = 0; i < 100; i++) if (testMoudle.add(i, 2) === i + 2) ok++;"
      "[ok, typeof SharedArrayBuffer, testMoudle.echo('\\u4e2d')]",
      0, kThousandCallsTimeout);
  ASSERT_TRUE(calls.ok()) << calls.error().message;
  EXPECT_EQ(calls.value()[0].asInt(), 100);
  EXPECT_EQ(calls.value()[1].asString(), "undefined");
  EXPECT_EQ(calls.value()[2].asString(), "\u4e2d");
  EXPECT_EQ(engine_->call_counts().in_shared_memory, 0u);
  EXPECT_GE(engine_->call_counts().by_request, 101u);
}

}  // namespace
}  // namespace platform::web::testing
