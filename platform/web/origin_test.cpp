/*
 * Checks how an address is reduced to its origin, how two addresses are compared by origin, and
 * how the host is cut out for display. The first two tests walk tables, one row per address with
 * the answer expected for it, so a new rule is covered by adding a row. The tests share no state.
 */
#include "platform/web/origin.h"

#include <gtest/gtest.h>

namespace platform::web {
namespace {

TEST(UrlOriginTest, SerialisedAsTheBrowserDoes) {
  struct Case {
    const char* url;
    const char* origin;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/a/b?c#d", "http://127.0.0.1:8080"},
      {"HTTPS://Platform.Example?x=1", "https://platform.example"},
      // A default port is no port; any other stays, leading zeros dropped.
      {"http://h:80/", "http://h"},
      {"https://h:443/", "https://h"},
      {"https://h:80/", "https://h:80"},
      {"http://h:443/", "http://h:443"},
      {"ws://h:80", "ws://h"},
      {"wss://h:443", "wss://h"},
      {"ftp://h:21/x", "ftp://h"},
      {"http://h:0080/", "http://h"},
      {"http://h:/", "http://h"},
      {"http://[::1]:80/", "http://[::1]"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      // The user part is no part of the host; "\" ends the host as "/" does.
      {"http://user:pw@h:8080/x", "http://h:8080"},
      {"http://evil.example\\@127.0.0.1:8080/", "http://evil.example"},
      {"http://127.0.0.1:8080\\x", "http://127.0.0.1:8080"},
      {"blob:http://127.0.0.1:8080/7e1c", "http://127.0.0.1:8080"},
      // No origin: nothing to compare, so nothing matches.
      {"about:blank", ""},
      {"data:text/html,x", ""},
      {"file:///etc/passwd", ""},
      {"http:///path", ""},
      {"http://h:65536/", ""},
      {"http://h:8o80/", ""},
      {"http://h:80:80/", ""},
      {"http://evil\t@127.0.0.1/", ""},
      {"http://[::1/", ""},
      {"/relative", ""},
      {"1http://h/", ""},
  };
  for (const Case& c : cases) {
    // A failed EXPECT_EQ does not end the loop, so the trace tells which row it came from.
    SCOPED_TRACE(c.url);
    EXPECT_EQ(url_origin(c.url), c.origin);
  }
}

TEST(SameOriginTest, SchemeHostAndPortAllCount) {
  struct Case {
    const char* url;
    const char* platform;
    bool same;
  };
  const Case cases[] = {
      {"http://Platform.Example:8080/TLWeb/login.html", "http://platform.example:8080/", true},
      {"http://127.0.0.1/", "http://127.0.0.1:80", true},
      {"https://127.0.0.1:443/x", "https://127.0.0.1", true},
      {"http://127.0.0.1:9090/", "http://127.0.0.1:8080/", false},
      {"https://127.0.0.1:8080/", "http://127.0.0.1:8080/", false},
      {"http://127.0.0.1/", "https://127.0.0.1/", false},
      {"http://localhost:8080/", "http://127.0.0.1:8080/", false},
      {"http://platform.example.evil/x", "http://platform.example/", false},
      {"http://evil/?http://platform.example/", "http://platform.example/", false},
      {"http://evil/#@platform.example", "http://platform.example/", false},
      {"http://evil\\@platform.example/", "http://platform.example/", false},
      {"about:blank", "http://platform.example/", false},
      {"http://platform.example/", "", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " against " + c.platform);
    EXPECT_EQ(same_origin(c.url, c.platform), c.same);
  }
}

// Unlike url_origin, url_host keeps the capitals as typed. An IPv6 host keeps its brackets.
TEST(UrlHostTest, HostAsWritten) {
  EXPECT_EQ(url_host("http://Platform.Example:8080/x"), "Platform.Example");
  EXPECT_EQ(url_host("http://u@[::1]:80/"), "[::1]");
  EXPECT_EQ(url_host("about:blank"), "");
}

}  // namespace
}  // namespace platform::web
