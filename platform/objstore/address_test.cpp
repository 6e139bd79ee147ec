/*
 * Pins down endpoint parsing, the choice of address form and percent-encoding with tables of
 * inputs and exact results. The object address cases run get_object_uri and request_url one after
 * the other, so each row shows the way from an endpoint to the full address.
 */
#include "platform/objstore/address.h"

#include <gtest/gtest.h>

namespace platform::objstore {
namespace {

TEST(ParseEndpointTest, TakesSchemeHostAndPortApart) {
  struct Case {
    const char* endpoint;
    const char* proto;
    const char* host;
    const char* port;
  };
  // An endpoint without a port yields an empty text, not "80" or "443", so that authority() adds
  // nothing to the host.
  const Case cases[] = {
      {"oss-cn-hangzhou.aliyuncs.com", "http://", "oss-cn-hangzhou.aliyuncs.com", ""},
      {"http://oss.example.com", "http://", "oss.example.com", ""},
      {"HTTPS://oss.example.com:8443", "https://", "oss.example.com", "8443"},
      {"https://oss.example.com/", "https://", "oss.example.com", ""},
      {"127.0.0.1:9000", "http://", "127.0.0.1", "9000"},
      {"[::1]:9000", "http://", "[::1]", "9000"},
      {"[fe80::2]", "http://", "[fe80::2]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endpoint);
    Result<Endpoint> parsed = parse_endpoint(c.endpoint);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    EXPECT_EQ(parsed.value().proto, c.proto);
    EXPECT_EQ(parsed.value().host, c.host);
    EXPECT_EQ(parsed.value().port, c.port);
  }
}

TEST(ParseEndpointTest, RefusesWhatIsNotHostAndPort) {
  // The inputs reach different checks: "host:0" and "host:65536" lie just outside the range,
  // "host:" has an empty port, "::1" lacks brackets and "[::1" never closes them.
  for (const char* endpoint : {"", "http://", "host:", "host:0", "host:65536", "host:80x",
                               "host/path", "user@host", "::1", "[::1", "host name"}) {
    SCOPED_TRACE(endpoint);
    Result<Endpoint> parsed = parse_endpoint(endpoint);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().code, kErrorBadEndpoint);
  }
}

TEST(GetObjectUriTest, ChoosesVirtualHostPathStyleOrCname) {
  // The uri column holds the plain object name and the url column its escaped form, which shows
  // that escaping is left to request_url.
  struct Case {
    const char* endpoint;
    int is_cname;
    const char* host;
    const char* uri;
    const char* url;
  };
  // "localhost" is a name and not an IP address, so it gets the bucket in front like any other
  // domain. The two IP rows carry the bucket in the path instead.
  const Case cases[] = {
      {"oss-cn-hangzhou.aliyuncs.com", 0, "files.oss-cn-hangzhou.aliyuncs.com", "a/设计.dwg",
       "http://files.oss-cn-hangzhou.aliyuncs.com/a/%E8%AE%BE%E8%AE%A1.dwg"},
      {"https://localhost:8443", 0, "files.localhost:8443", "a/设计.dwg",
       "https://files.localhost:8443/a/%E8%AE%BE%E8%AE%A1.dwg"},
      {"127.0.0.1:9000", 0, "127.0.0.1:9000", "files/a/设计.dwg",
       "http://127.0.0.1:9000/files/a/%E8%AE%BE%E8%AE%A1.dwg"},
      {"[::1]:9000", 0, "[::1]:9000", "files/a/设计.dwg",
       "http://[::1]:9000/files/a/%E8%AE%BE%E8%AE%A1.dwg"},
      {"cdn.example.com", 1, "cdn.example.com", "a/设计.dwg",
       "http://cdn.example.com/a/%E8%AE%BE%E8%AE%A1.dwg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endpoint);
    Pool pool;
    RequestOptions options(pool);
    Config config;
    config.endpoint = c.endpoint;
    config.is_cname = c.is_cname;
    // The options hold only a pointer, so the configuration has to stay alive for as long as they
    // are used.
    options.config = &config;
    HttpRequest req;
    ASSERT_TRUE(get_object_uri(options, "files", "a/设计.dwg", req).ok());
    EXPECT_EQ(req.host, c.host);
    EXPECT_EQ(req.uri, c.uri);
    EXPECT_EQ(req.resource, "files/a/设计.dwg");
    EXPECT_EQ(request_url(req), c.url);
  }
}

TEST(RequestUrlTest, EncodesQueryAndSendsEmptyValuesAsNamesAlone) {
  HttpRequest req;
  req.proto = "http://";
  req.host = "h";
  // A blank must become %20 and a plus %2B; in a path neither may be written as "+".
  req.uri = "o b+c";
  // Empty values at the start and at the end check that "?" and "&" are placed by position and do
  // not depend on a value being there. The order must be kept.
  req.query = {{"uploads", ""}, {"Signature", "a+b/c="}, {"part-number-marker", ""}};
  EXPECT_EQ(request_url(req),
            "http://h/o%20b%2Bc?uploads&Signature=a%2Bb%2Fc%3D&part-number-marker");
}

// The bytes of every class: letters, digits and "-._~" stay (and "/" in a path), all
// else is %XX.
TEST(UrlEncodeTest, EveryKindOfByte) {
  using namespace std::string_literals;
  // The last two columns differ only where the input holds "/": it becomes %2F in a component and
  // stays in a path. The inputs are strings so that the NUL byte counts.
  struct Case {
    std::string input;
    std::string component;
    std::string path;
  } const cases[] = {
      {"Az09", "Az09", "Az09"},
      {"\x00\x01\x1F"s, "%00%01%1F", "%00%01%1F"},
      {" \t\n\v\f\r", "%20%09%0A%0B%0C%0D", "%20%09%0A%0B%0C%0D"},
      {"!\"#$%&'()*+,/:;<=>?@[\\]^`{|}",
       "%21%22%23%24%25%26%27%28%29%2A%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D",
       "%21%22%23%24%25%26%27%28%29%2A%2B%2C/%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D"},
      {"-._~", "-._~", "-._~"},
      {"\x7F\x80\xFF", "%7F%80%FF", "%7F%80%FF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(url_encode(c.input, false), c.component);
    EXPECT_EQ(url_encode(c.input, true), c.path);
  }
}

}  // namespace
}  // namespace platform::objstore
