#include "platform/web/isolation.h"

#include <gtest/gtest.h>

#include "platform/web/devtools_pipe.h"

namespace platform::web {
namespace {

TEST(SiteIsolationStrictTest, SwitchesThatMergeSitesEndIt) {
  struct Case {
    std::vector<std::string> switches;
    bool strict;
  };
  const Case cases[] = {
      {{}, true},
      {{"--enable-features=Foo", "--disable-features=IsolateOrigins"}, true},
      {{"--disable-site-isolation-trials"}, false},
      {{"--single-process"}, false},
      {{"--process-per-site"}, false},
      {{"--process-per-tab"}, false},
      {{"--disable-features=Foo,SitePerProcess"}, false},
      {{"--disable-features=SitePerProcess"}, false},
      // Feature names are case-sensitive, and a longer name is another feature.
      {{"--disable-features=siteperprocess,SitePerProcessX"}, true},
      {{"--site-per-process"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.switches));
    EXPECT_EQ(site_isolation_strict(c.switches), c.strict);
  }
}

// The largest page taken whole in these cases.
constexpr std::uint64_t kLimit = 1 << 20;

Json::Value Paused(const std::string& json) {
  Json::Value value;
  EXPECT_TRUE(parse_json(json, &value)) << json;
  return value;
}

TEST(IsolatedResponseHeadersTest, AddsThePolicyAndKeepsTheServersHeaders) {
  auto headers =
      isolated_response_headers(Paused(R"({"responseStatusCode": 200, "responseHeaders": [
                 {"name": "Content-Type", "value": "text/html; charset=gbk"},
                 {"name": "Set-Cookie", "value": "a=1"}]})"),
                                kLimit);
  ASSERT_TRUE(headers);
  ASSERT_EQ(headers->size(), 3u);
  EXPECT_EQ((*headers)[0]["value"].asString(), "text/html; charset=gbk");
  EXPECT_EQ((*headers)[1]["name"].asString(), "Set-Cookie");
  EXPECT_EQ((*headers)[2]["name"].asString(), kIsolationHeader);
  EXPECT_EQ((*headers)[2]["value"].asString(), kIsolationValue);
  // A 404 page is a page like any other.
  EXPECT_TRUE(isolated_response_headers(Paused(R"({"responseStatusCode": 404, "responseHeaders": [
      {"name": "content-type", "value": "APPLICATION/XHTML+XML"}]})"),
                                        kLimit));
  // So is one just as large as the host takes whole.
  EXPECT_TRUE(isolated_response_headers(Paused(R"({"responseStatusCode": 200, "responseHeaders": [
      {"name": "Content-Type", "value": "text/html"},
      {"name": "Content-Length", "value": "1048576"}]})"),
                                        kLimit));
}

TEST(IsolatedResponseHeadersTest, LeavesResponsesItMustNotChange) {
  const char* cases[] = {
      // A failure has no response to change.
      R"({"responseErrorReason": "ConnectionRefused"})",
      // Without the reported headers, answering with ours would drop the server's.
      R"({"responseStatusCode": 200})",
      // A redirect: its target is asked again.
      R"({"responseStatusCode": 302, "responseHeaders": [{"name": "Location", "value": "/b"},
          {"name": "Content-Type", "value": "text/html"}]})",
      // The server's own policy stands.
      R"({"responseStatusCode": 200, "responseHeaders": [
          {"name": "Content-Type", "value": "text/html"},
          {"name": "document-isolation-policy", "value": "isolate-and-require-corp"}]})",
      // Downloads and other types are not taken whole: a page that only downloads, a
      // document shown as it is, one of no stated type.
      R"({"responseStatusCode": 200, "responseHeaders": [
          {"name": "Content-Type", "value": "text/html"},
          {"name": "Content-Disposition", "value": "Attachment; filename=\"a.html\""}]})",
      R"({"responseStatusCode": 200, "responseHeaders": [
          {"name": "Content-Type", "value": "application/pdf"}]})",
      R"({"responseStatusCode": 200, "responseHeaders": []})",
      // A page that says it is larger than the host holds streams on.
      R"({"responseStatusCode": 200, "responseHeaders": [
          {"name": "Content-Type", "value": "text/html"},
          {"name": "Content-Length", "value": "1048577"}]})",
      R"({"responseStatusCode": 200, "responseHeaders": [
          {"name": "Content-Type", "value": "text/html"},
          {"name": "content-length", "value": "99999999999999999999999"}]})",
      // Values of the wrong kinds read as nothing.
      R"({"responseStatusCode": "200", "responseHeaders": [[], 7, {"name": ["Content-Type"],
          "value": {"t": "text/html"}}]})",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    EXPECT_FALSE(isolated_response_headers(Paused(c), kLimit));
  }
}

}  // namespace
}  // namespace platform::web
