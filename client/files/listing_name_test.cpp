/*
 * Checks one table of names against both functions, so that a join succeeds exactly when the name
 * is judged plain.
 */
#include "client/files/listing_name.h"

#include <gtest/gtest.h>

namespace {

TEST(JoinListingNameTest, NamesThatWouldLeaveTheFolderAreRefused) {
  struct Case {
    std::string name;
    bool safe;
  };
  // Only the exact name ".." is refused, so "..x.dwg" passes; "x:y" fails because a letter and a
  // colon look like a drive.
  const Case cases[] = {
      {"../../x.dwg", false},
      {"/abs/x.dwg", false},
      {"C:\\x.dwg", false},
      {"..\\x.dwg", false},
      {"..", false},
      {".", false},
      {"", false},
      {"c:x.dwg", false},
      {"a/b.dwg", false},
      {std::string("a\0b", 3), false},
      {"平面图.dwg", true},
      {"..x.dwg", true},
      {"a..dwg", true},
      {"x:y", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSafeListingName(c.name), c.safe);
    std::optional<std::string> joined = JoinListingName("/srv/drawings/项目", c.name);
    EXPECT_EQ(joined.has_value(), c.safe);
    if (joined) {
      EXPECT_EQ(*joined, "/srv/drawings/项目/" + c.name);
    }
  }
  // The folder's own slash is not doubled.
  EXPECT_EQ(JoinListingName("/srv/drawings/", "a.dwg"), "/srv/drawings/a.dwg");
}

}  // namespace
