/*
 * Covers the pop-up policy and the load error page through their public functions, which need no
 * browser since they work on strings alone. The policy is tested as a table of home address,
 * target and expected action, and the page by its exact text and by the markup that must not
 * survive in it.
 */
#include "client/mainframe/browser/popup_policy.h"

#include <gtest/gtest.h>

namespace {

TEST(PopupPolicyTest, ServerKeyDropsTheSchemeAndIsLowerCase) {
  EXPECT_EQ(ServerKeyOf("http://Plat.Example:8080/Home/"), "plat.example:8080/home/");
  EXPECT_EQ(ServerKeyOf("https://plat.example"), "plat.example");
  EXPECT_EQ(ServerKeyOf(""), "");
}

TEST(PopupPolicyTest, TargetsAreTheirsOnlyWhenTheKeyEndsAtABoundary) {
  struct Case {
    const char* home;
    const char* target;
    PopupAction expected;
  };
  // Homes with and without a final "/" take different branches: a key ending in "/" accepts any
  // target that starts with it, while "plat.example" also needs a boundary character next, which
  // the "x" of "plat.examplex" is not. A path in the home address narrows the match too, so
  // "/other/" is foreign to "/app/".
  const Case cases[] = {
      // The platform's own pages, in any letter case, with or without a path.
      {"http://plat.example/", "http://plat.example/a/b.html", PopupAction::kOpenInClient},
      {"http://plat.example/", "HTTP://PLAT.EXAMPLE/A", PopupAction::kOpenInClient},
      {"http://plat.example", "http://plat.example", PopupAction::kOpenInClient},
      {"http://plat.example", "http://plat.example:80/x", PopupAction::kOpenInClient},
      {"http://plat.example", "http://plat.example?x=1", PopupAction::kOpenInClient},
      {"http://plat.example", "http://plat.example#top", PopupAction::kOpenInClient},
      {"http://plat.example:8080/", "https://plat.example:8080/p", PopupAction::kOpenInClient},
      // A foreign address that merely quotes the platform's host.
      {"http://plat.example/", "http://evil.example/?u=plat.example/", PopupAction::kOpenWithShell},
      {"http://plat.example", "http://plat.example.evil.example/", PopupAction::kOpenWithShell},
      {"http://plat.example", "http://plat.examplex/", PopupAction::kOpenWithShell},
      {"http://plat.example:80", "http://plat.example:8080/", PopupAction::kOpenWithShell},
      {"http://plat.example/app/", "http://plat.example/other/", PopupAction::kOpenWithShell},
      {"http://plat.example/", "https://Other.Example/Path", PopupAction::kOpenWithShell},
      // Other schemes outside the platform open nothing.
      {"http://plat.example/", "file:///etc/passwd", PopupAction::kDrop},
      {"http://plat.example/", "javascript:alert(1)", PopupAction::kDrop},
      {"http://plat.example/", "ftp://plat.example.evil/", PopupAction::kDrop},
      // No home address: nothing is the platform's.
      {"", "http://any.example/", PopupAction::kOpenWithShell},
      {"", "about:blank", PopupAction::kDrop},
  };
  for (const Case& c : cases) {
    // Names the failing row, since all rows share one expectation line.
    SCOPED_TRACE(std::string(c.home) + " -> " + c.target);
    EXPECT_EQ(DecidePopup(c.home, c.target), c.expected);
  }
}

TEST(PopupPolicyTest, ErrorPageEscapesTheAddressAndTheErrorText) {
  EXPECT_EQ(BuildLoadErrorPage("http://h/a?b=1&c=2", "net::ERR_CONNECTION_REFUSED", -102),
            "<html><body bgcolor=\"white\"><h2>Failed to load URL http://h/a?b=1&amp;c=2 with "
            "error net::ERR_CONNECTION_REFUSED (-102).</h2></body></html>");
  // Both inputs carry markup, the address a quote that could end an attribute and the error text a
  // tag with an event handler, so leaving either one unescaped would fail the checks below.
  std::string page =
      BuildLoadErrorPage("http://h/\"><script>x()</script>", "<img src=x onerror='y()'>", -105);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_NE(page.find("&quot;&gt;&lt;script&gt;x()&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.find("&lt;img src=x onerror=&#39;y()&#39;&gt;"), std::string::npos);
}

}  // namespace
