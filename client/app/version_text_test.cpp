#include "client/app/version_text.h"

#include <gtest/gtest.h>

namespace {

TEST(IsNewerVersionTextTest, Table) {
  struct Case {
    const char* offered;
    const char* own;
    bool newer;
  };
  const Case cases[] = {
      {"1.0.10.0", "1.0.9.0", true},   // numbers, not texts
      {"1.0.9.0", "1.0.10.0", false},  // no downgrade offered
      {"1.0.10", "1.0.9.0", true},     // a missing part counts as 0
      {"2.0", "10.0", false},
      {"10.0", "2.0", true},
      {"1.0.0.0", "1.0", false},  // equal
      {"1.0", "1.0.0.1", false},
      {" 1.2.0.0 \t", "1.1.9.9", true},         // trimmed
      {"1.01", "1.1", false},                   // leading zeros: equal values
      {"99999999999999999999.0", "1.0", true},  // longer than any integer type
      {"", "1.0.0.0", false},                   // not numeric: compared as texts
      {"1.0.0.0", "", true},
      {"1.0-beta", "1.0", true},  // text comparison: longer text after its prefix
      {"1..0", "1.0", false},     // empty part: text comparison ("." < "0")
      {"V2", "V10", true},        // text comparison, as the old client did
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.offered) + " vs " + c.own);
    EXPECT_EQ(IsNewerVersionText(c.offered, c.own), c.newer);
  }
}

}  // namespace
