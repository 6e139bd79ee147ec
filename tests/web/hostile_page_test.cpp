// Pages that send the host what it does not expect, against real Chromium: notices of the
// wrong types, counts and depths from a foreign frame and from the platform's own page,
// forged calls, and calls with arguments nested as deep as a page can make them. None may
// end the host; the engine answers the next call as before.
#include <gmock/gmock.h>

#include "tests/web/web_fixture.h"

namespace platform::web::testing {
namespace {

using HostilePageTest = WebTest;

// A JSON text nested `depth` levels deep: arrays around a zero, as a script expression.
std::string nested_array_script(int depth) {
  return "(function () { var v = 0; for (var i = 1; i < " + std::to_string(depth) +
         "; i++) v = [v]; return v; })()";
}

std::string notice_script(const std::string& payload_expression) {
  return "window.__atelionNotice(" + payload_expression + "), 'sent'";
}

TEST_F(HostilePageTest, MalformedNoticesAndDeepCallsLeaveTheHostRunning) {
  const std::string foreign =
      "http://localhost:" + std::to_string(server_->port()) + "/child_plain.html";
  auto browser = open("/isolated.html?" + foreign);
  ASSERT_TRUE(browser);
  ASSERT_TRUE(client_.record.wait_for("load_end " + std::to_string(browser->identifier()) +
                                      " 200 " + foreign + " sub"))
      << ::testing::PrintToString(client_.record.events());
  std::int64_t foreign_frame = 0;
  for (const auto& f : browser->frames())
    if (f.url == foreign)
      foreign_frame = f.id;
  ASSERT_NE(foreign_frame, 0);

  const std::string deep_notice =
      "'{\"t\":' + JSON.stringify(" + nested_array_script(1000) + ") + '}'";
  struct Case {
    const char* what;
    bool in_foreign_frame;
    std::string script;
  };
  const Case cases[] = {
      {"kind as an array", true, notice_script(R"('{"t":[]}')")},
      {"menu position as a text", true, notice_script(R"('{"t":"menu","x":"a"}')")},
      {"menu fields of every wrong kind", true,
       notice_script(R"('{"t":"menu","x":1.5e300,"y":[],"f":{},"l":7,"s":null}')")},
      {"notice 1000 deep", true, notice_script(deep_notice)},
      {"notice that is no object", true, notice_script(R"('[[["title"]]]')")},
      {"forged deep call", true,
       "window.__atelionCall('{\"q\":1,\"id\":\"f:1\",\"a\":' + JSON.stringify(" +
           nested_array_script(1100) + ") + '}'), 'sent'"},
      {"title as nested arrays", false, notice_script("JSON.stringify({t: 'title', v: [[[]]]})")},
      {"close with a kind of the wrong type", false, notice_script(R"('{"t":{"close":1}}')")},
      {"argument 998 deep", false, "typeof testMoudle.kind(" + nested_array_script(998) + ")"},
      {"argument deeper than a call may be", false,
       "try { testMoudle.kind(" + nested_array_script(1100) + "); 'ran' } catch (e) { 'refused' }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto sent = browser->evaluate(c.script, c.in_foreign_frame ? foreign_frame : 0);
    ASSERT_TRUE(sent.ok()) << sent.error().message;
    // The host went on: the platform's page is still answered.
    auto answered = browser->evaluate("testMoudle.add(20, 22)");
    ASSERT_TRUE(answered.ok()) << answered.error().message;
    EXPECT_EQ(answered.value().asInt(), 42);
    ASSERT_TRUE(engine_->running());
  }
  EXPECT_EQ(browser->evaluate("typeof testMoudle.kind(" + nested_array_script(998) + ")")
                .value()
                .asString(),
            "string");
  EXPECT_EQ(browser
                ->evaluate("try { testMoudle.kind(" + nested_array_script(1100) +
                           "); 'ran' } catch (e) { 'refused' }")
                .value()
                .asString(),
            "refused");
  // Notices as the watcher sends them still come through.
  ASSERT_TRUE(browser->evaluate("document.title = 'after the storm'; 1").ok());
  EXPECT_TRUE(client_.record.wait_for("title " + std::to_string(browser->identifier()) +
                                      " after the storm"));
}

}  // namespace
}  // namespace platform::web::testing
