/*
 * Checks with tables that crack_url splits web addresses and refuses everything else, and that
 * wire_url escapes just the bytes a request line cannot carry.
 */
#include "platform/net/url.h"

#include <gtest/gtest.h>

namespace platform::net {
namespace {

TEST(CrackUrlTest, SplitsHttpAndHttpsAddresses) {
  struct Case {
    const char* url;
    bool ok;
    const char* scheme;
    const char* host;
    int port;
    const char* object;
  } cases[] = {
      {"http://host/a/b?x=1&y=2", true, "http", "host", 80, "/a/b?x=1&y=2"},
      {"https://host/a", true, "https", "host", 443, "/a"},
      {"HTTP://Host:8080", true, "http", "Host", 8080, "/"},
      {"http://127.0.0.1:81/a?", true, "http", "127.0.0.1", 81, "/a?"},
      {"http://h/a b?q=x y", true, "http", "h", 80, "/a%20b?q=x%20y"},
      {"host/a", false, "", "", 0, ""},
      {"http://", false, "", "", 0, ""},
      {"ftp://host/a", false, "", "", 0, ""},
      {"", false, "", "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto parts = crack_url(c.url);
    // Has to be an ASSERT, since the lines below dereference the result.
    ASSERT_EQ(parts.has_value(), c.ok);
    if (!c.ok)
      continue;
    EXPECT_EQ(parts->scheme, c.scheme);
    EXPECT_EQ(parts->host, c.host);
    EXPECT_EQ(parts->port, c.port);
    EXPECT_EQ(parts->object, c.object);
  }
}

TEST(WireUrlTest, EncodesOnlyWhatCannotStandInARequestLine) {
  // The "%2B" must not turn into "%252B": text that is already escaped passes through unchanged.
  EXPECT_EQ(wire_url("http://h/a?k=a&b=c%2B d"), "http://h/a?k=a&b=c%2B%20d");
  EXPECT_EQ(wire_url("http://h/\xE4\xB8\xAD?\r\n"), "http://h/%E4%B8%AD?%0D%0A");
  // The bytes of every class: blanks, control bytes, DEL and above are %XX, all else stays.
  using namespace std::string_literals;
  // Strings rather than char pointers, because one input starts with a NUL byte and a pointer
  // would make it look empty.
  struct Case {
    std::string input;
    std::string output;
  } const cases[] = {
      {"Az09", "Az09"},
      {"\x00\x01\x1F"s, "%00%01%1F"},
      {" \t\n\v\f\r", "%20%09%0A%0B%0C%0D"},
      {"!\"#$%&'()*+,/:;<=>?@[\\]^`{|}", "!\"#$%&'()*+,/:;<=>?@[\\]^`{|}"},
      {"-._~", "-._~"},
      {"\x7F\x80\xFF", "%7F%80%FF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(wire_url(c.input), c.output);
  }
}

}  // namespace
}  // namespace platform::net
