/*
 * Checks the error name conversions and the wire form of Value. The conversions are driven by
 * tables of cases, first net_error_code() alone, then fed by fetch_error_text(). The last test
 * sends one value after another through to_wire() and from_wire() and compares what the getters
 * give.
 */
#include "platform/web/codec.h"

#include <gtest/gtest.h>

#include "platform/web/value.h"

namespace platform::web {
namespace {

TEST(NetErrorCodeTest, NamesGiveChromiumNumbers) {
  struct Case {
    const char* text;
    int code;
  };
  // The rows cover names with and without the "net::" prefix; the last two, an unlisted name and
  // an empty text, must fall back to -2.
  const Case cases[] = {{"net::ERR_ABORTED", -3},
                        {"net::ERR_CONNECTION_REFUSED", -102},
                        {"ERR_NAME_NOT_RESOLVED", -105},
                        {"net::ERR_UNSAFE_PORT", -312},
                        {"net::ERR_BLOCKED_BY_CLIENT", -20},
                        {"net::ERR_SOMETHING_NEW", -2},
                        {"", -2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(net_error_code(c.text), c.code);
  }
}

// Every failure name request interception gives, as the net error Chromium reports.
TEST(NetErrorCodeTest, InterceptionFailureNamesGiveTheirNetErrors) {
  struct Case {
    const char* reason;
    int code;
  };
  const Case cases[] = {{"Failed", -2},
                        {"Aborted", -3},
                        {"TimedOut", -7},
                        {"AccessDenied", -10},
                        {"BlockedByClient", -20},
                        {"BlockedByResponse", -27},
                        {"ConnectionClosed", -100},
                        {"ConnectionReset", -101},
                        {"ConnectionRefused", -102},
                        {"ConnectionAborted", -103},
                        {"ConnectionFailed", -104},
                        {"NameNotResolved", -105},
                        {"InternetDisconnected", -106},
                        {"AddressUnreachable", -109}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // Both functions run in a chain: a failure name turned into a wrong spelling would miss the
    // table and show up as -2 instead of its number.
    EXPECT_EQ(net_error_code(fetch_error_text(c.reason)), c.code);
  }
  // Pins the whole text, because net_error_code() drops the prefix and would give the same number
  // without it.
  EXPECT_EQ(fetch_error_text("ConnectionRefused"), "net::ERR_CONNECTION_REFUSED");
}

TEST(ValueTest, WireFormRoundTrips) {
  // The string holds a newline and characters outside ASCII, so the trip covers escaping and
  // encoding as well as plain text.
  const Value values[] = {Value(),
                          Value::null(),
                          Value::boolean(true),
                          Value::integer(-7),
                          Value::number(2.5),
                          Value::string("中文\n"),
                          Value::object_json(R"({"a":[1,2]})")};
  for (const auto& v : values) {
    Value back = Value::from_wire(v.to_wire());
    // The type is compared too, because a getter of another type can give the same default on both
    // sides: as_string() is empty for an integer, whatever its number.
    EXPECT_EQ(back.type(), v.type());
    EXPECT_EQ(back.as_string(), v.as_string());
    EXPECT_EQ(back.as_json(), v.as_json());
    EXPECT_EQ(back.as_double(), v.as_double());
  }
  EXPECT_EQ(Value::integer(3).as_string(), "");  // not a string: empty text
}

}  // namespace
}  // namespace platform::web
