/*
 * Runs each text through the three trim functions with the same set of blanks, covering text that
 * is all blanks, empty or without blanks.
 */
#include "platform/text/trim.h"

#include <gtest/gtest.h>

namespace platform::text {
namespace {

TEST(TrimTest, Table) {
  struct Case {
    std::string_view text;
    std::string_view blanks;
    // Expected results of trim, trim_start and trim_end; blanks inside the text, as in "a b", stay
    // in all three.
    std::string_view both, start, end;
  } const cases[] = {
      {" \ta b\t ", kSpacesAndTabs, "a b", "a b\t ", " \ta b"},
      {"\r\n x \r\n", kSpacesAndTabs, "\r\n x \r\n", "\r\n x \r\n", "\r\n x \r\n"},
      {"\r\n x \v\f", kAsciiWhiteSpace, "x", "x \v\f", "\r\n x"},
      {" \t ", kSpacesAndTabs, "", "", ""},
      {"", kSpacesAndTabs, "", "", ""},
      {"x", kSpacesAndTabs, "x", "x", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trim(c.text, c.blanks), c.both);
    EXPECT_EQ(trim_start(c.text, c.blanks), c.start);
    EXPECT_EQ(trim_end(c.text, c.blanks), c.end);
  }
}

}  // namespace
}  // namespace platform::text
