/*
 * Checks that a lower-case text parses into the right fields and prints in upper case, and that
 * near misses are refused.
 */
#include "platform/com/guid.h"

#include <gtest/gtest.h>

namespace platform::com {
namespace {

TEST(GuidTest, TextRoundTripsInUpperCaseWithBraces) {
  const std::optional<Guid> parsed = parse_guid("{a2290c1f-8d97-407c-b052-6bbeec28230b}");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->data1, 0xA2290C1Fu);
  EXPECT_EQ(parsed->data2, 0x8D97);
  EXPECT_EQ(parsed->data3, 0x407C);
  EXPECT_EQ(parsed->data4[0], 0xB0);
  EXPECT_EQ(parsed->data4[7], 0x0B);
  EXPECT_EQ(to_text(*parsed), "{A2290C1F-8D97-407C-B052-6BBEEC28230B}");
}

TEST(GuidTest, RefusesMalformedTexts) {
  // The text with the moved hyphen still has 38 characters and both braces, so only the check at
  // index 24 refuses it. The one starting with a plus sign guards against number parsing that
  // would accept a sign.
  const char* const kMalformed[] = {
      "",
      "A2290C1F-8D97-407C-B052-6BBEEC28230B",     // no braces
      "{A2290C1F-8D97-407C-B052-6BBEEC28230B",    // one brace
      "{A2290C1F-8D97-407C-B0526BBEEC28230B0}",   // hyphen moved
      "{A2290C1G-8D97-407C-B052-6BBEEC28230B}",   // not a digit
      "{A2290C1F-8D97-407C-B052-6BBEEC28230B} ",  // trailing blank
      "{+2290C1F-8D97-407C-B052-6BBEEC28230B}",
  };
  for (const char* text : kMalformed) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_guid(text));
  }
}

}  // namespace
}  // namespace platform::com
