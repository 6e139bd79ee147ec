// A document's load waits for its bridge worker, against real Chromium: when the worker
// never starts the load goes on after the wait and calls take the request; blank
// documents do not wait; the loads the host holds at once stay bounded by those still
// held.
#include <gmock/gmock.h>

#include "platform/web/engine_bridge.h"
#include "platform/web/extension.h"
#include "testkit/child_process.h"
#include "tests/web/web_fixture.h"

namespace platform::web::testing {
namespace {

// Chromium delays the start of every dedicated worker far beyond any test: the bridge's
// workers never announce themselves.
class WorkerNeverStartsTest : public WebTest {
  void configure(platform::web::EngineSettings& settings) override {
    settings.extra_switches = {
        "--enable-features=DedicatedWorkerAblationStudyEnabled:"
        "DedicatedWorkerStartDelayInMs/3600000"};
  }
};

// A script counting a window's finished requests that waited on the bridge.
std::string held_requests(const std::string& window) {
  return window +
         ".performance.getEntriesByType('resource').map(function (e) { return e.name; })"
         ".filter(function (n) { return n.indexOf('" +
         std::string(platform::web::kBridgeHoldUrl) + "?') === 0; }).length";
}

TEST_F(WorkerNeverStartsTest, TheLoadGoesOnAfterTheWaitAndEveryCallTakesTheRequest) {
  auto browser = open("/calls.html", kThousandCallsTimeout);
  ASSERT_TRUE(browser);
  Json::Value report =
      poll(*browser, "window.report && window.report.load && window.report", kThousandCallsTimeout);
  ASSERT_TRUE(report.isObject()) << ::testing::PrintToString(client_.record.events());
  EXPECT_EQ(report["parse"].asString(), "parsing");
  EXPECT_EQ(report["load"]["ok"].asInt(), 1000);
  EXPECT_EQ(report["load"]["firstBad"].asInt(), -1);
  // The load did wait: the page let its request go itself.
  EXPECT_EQ(browser->evaluate(held_requests("window")).value().asInt(), 1);
  auto later = browser->evaluate("typeof SharedArrayBuffer + ' ' + testMoudle.add(20, 22)");
  ASSERT_TRUE(later.ok()) << later.error().message;
  EXPECT_EQ(later.value().asString(), "function 42");
  EXPECT_EQ(engine_->call_counts().in_shared_memory, 0u);
  EXPECT_GE(engine_->call_counts().by_request, 1002u);
}

TEST_F(WorkerNeverStartsTest, BlankDocumentsGetTheExtensionsWithoutHoldingTheirLoad) {
  auto browser = open("/blank_frames.html");
  ASSERT_TRUE(browser);
  Json::Value report = poll(*browser, "window.report || null");
  ASSERT_TRUE(report.isObject()) << ::testing::PrintToString(client_.record.events());
  EXPECT_EQ(report["page"].asInt(), 1);  // the page's own document waits
  for (const char* frame : {"named", "initial"}) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(report[frame]["ext"].asString(), "object");
    EXPECT_EQ(report[frame]["holds"].asInt(), 0);
  }
}

TEST_F(WorkerNeverStartsTest, ACallInFlightByRequestKeepsItsAnswerWhenTheHostBeginsToRefuse) {
  auto browser = open("/plain.html");
  ASSERT_TRUE(browser);
  const int ran = natives_->count + 1;
  browser->execute_javascript("window.waited = testMoudle.wait(1500);");
  ASSERT_TRUE(testkit::WaitFor([&] { return engine_->calls_running() && natives_->count == ran; },
                               kEventTimeoutMs));
  engine_->refuse_calls("the host is closing");
  EXPECT_EQ(poll(*browser, "window.waited === undefined ? null : window.waited").asInt(), ran);
  auto refused =
      browser->evaluate("try { 'ran ' + testMoudle.echo('late') } catch (e) { e.message }");
  ASSERT_TRUE(refused.ok()) << refused.error().message;
  EXPECT_EQ(refused.value().asString(), "the host is closing");
  EXPECT_EQ(natives_->count, ran);
  EXPECT_EQ(engine_->call_counts().in_shared_memory, 0u);
}

// A page's own requests to the hold address stand for documents whose workers never come.
constexpr const char* kHoldHelpers =
    "window.settled = [];"
    "window.hold = function (name) { var image = new Image();"
    "  image.onload = image.onerror = function () { window.settled.push(name); };"
    "  image.src = '@HOLD@?' + name; };"
    "1";

using HeldLoadsTest = WebTest;

TEST_F(HeldLoadsTest, OnlyLoadsStillHeldCountAgainstTheBoundAndTheOldestGoesFirst) {
  auto browser = open("/plain.html");
  ASSERT_TRUE(browser);
  std::string helpers = kHoldHelpers;
  helpers.replace(helpers.find("@HOLD@"), 6, platform::web::kBridgeHoldUrl);
  ASSERT_TRUE(browser->evaluate(helpers).ok());
  ASSERT_TRUE(browser->evaluate("hold('first'); 1").ok());
  // Many documents load, each waiting for its own worker until it is ready: the one load
  // still held stays held.
  const int documents = 2 * static_cast<int>(platform::web::kHeldLoadsKept);
  ASSERT_TRUE(browser
                  ->evaluate("window.loaded = 0; var f = document.createElement('iframe');"
                             "f.onload = function () { if (++window.loaded < " +
                             std::to_string(documents) +
                             ") f.src = '/plain.html?' + window.loaded; };"
                             "f.src = '/plain.html?0'; document.body.appendChild(f); 1")
                  .ok());
  ASSERT_EQ(
      poll(*browser, "window.loaded === " + std::to_string(documents) + " ? window.loaded : null",
           kThousandCallsTimeout)
          .asInt(),
      documents);
  ASSERT_TRUE(browser->evaluate("testMoudle.add(1, 2)").ok());
  EXPECT_EQ(browser->evaluate("window.settled.join(',')").value().asString(), "");

  // One past the bound: the oldest goes on, and only it; one more, and the next.
  ASSERT_TRUE(browser
                  ->evaluate("for (var i = 0; i < " +
                             std::to_string(platform::web::kHeldLoadsKept) +
                             "; i++) hold('later' + i); 1")
                  .ok());
  EXPECT_EQ(poll(*browser, "window.settled.length ? window.settled.join(',') : null").asString(),
            "first");
  ASSERT_TRUE(browser->evaluate("hold('last'); 1").ok());
  Json::Value two = poll(*browser, "window.settled.length > 1 ? window.settled : null");
  ASSERT_TRUE(two.isArray());
  EXPECT_EQ(two.size(), 2u);
  EXPECT_THAT(two[1].asString(), ::testing::StartsWith("later"));
}

}  // namespace
}  // namespace platform::web::testing
