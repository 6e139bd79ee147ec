/*
 * Runs DecideCommandLine over a table of command lines and compares all five fields of each
 * decision. The rows cover the exact match of the switches, the scheme rewrite, the cut at the
 * home marker and lines that hold no address.
 */
#include "client/app/command_line.h"

#include <gtest/gtest.h>

namespace {

// One row: the label shown on failure, the input line, then the expected fields in the order of
// CommandLineDecision. A new row must keep that order, since four neighbouring bools can be
// swapped without a compiler error.
struct Case {
  const char* name;
  const char* line;
  bool clear;
  bool autostart;
  bool pageInstance;
  bool instanceCheck;
  const char* startUrl;
};

TEST(DecideCommandLineTest, Table) {
  const Case cases[] = {
      {"empty line", "", false, false, false, true, ""},
      {"clear", "-clear", true, false, false, false, ""},
      {"autostart", "-autostart", false, true, false, false, ""},
      {"clear in another case is no switch", "-Clear", false, false, false, true, ""},
      {"clear with more text is no switch", "-clear x", false, false, false, true, ""},
      {"autostart with a blank is no switch", " -autostart", false, false, false, true, ""},
      {"own scheme with the home marker", "nubira://host/TLWeb/a.html?x=1&SSOType=HOME&y=2", false,
       false, false, true, "http://host/TLWeb/a.html?x=1"},
      {"https without the marker is a page instance", "https://host/p?id=3", false, false, true,
       false, "https://host/p?id=3"},
      {"http with the marker", "http://host/p?a=1&SSOType=HOME", false, false, false, true,
       "http://host/p?a=1"},
      {"every own scheme is rewritten", "nubira://a/?u=nubira://b", false, false, true, false,
       "http://a/?u=http://b"},
      {"the marker compares with case", "http://h/p?&ssotype=home", false, false, true, false,
       "http://h/p?&ssotype=home"},
      {"a file argument without an address", "C:\\a.dwg", false, false, false, true, ""},
      {"the marker alone at the start leaves no address", "&SSOType=HOME http://h", false, false,
       false, true, ""},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, as the checks below share the same lines for every row.
    SCOPED_TRACE(c.name);
    CommandLineDecision d = DecideCommandLine(c.line);
    EXPECT_EQ(d.bClearCache, c.clear);
    EXPECT_EQ(d.bAutoStart, c.autostart);
    EXPECT_EQ(d.bPageInstance, c.pageInstance);
    EXPECT_EQ(d.bInstanceCheck, c.instanceCheck);
    EXPECT_EQ(d.strStartUrl, c.startUrl);
  }
}

}  // namespace
