/*
 * Checks both functions on one table of paths; in each row folder plus name gives the path back,
 * also with no separator, a trailing one or no text.
 */
#include "client/sysutil/path_parts.h"

#include <gtest/gtest.h>

namespace {

TEST(PathSplitTest, NameAndFolderMeetAtTheLastSeparator) {
  const struct {
    const char* path;
    const char* name;
    const char* folder;
  } cases[] = {
      {"/srv/drawings/项目/plan.dwg", "plan.dwg", "/srv/drawings/项目/"},
      {"plan.dwg", "plan.dwg", ""},
      {"/srv/drawings/", "", "/srv/drawings/"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(GetFileNameOfPath(c.path), c.name);
    EXPECT_EQ(GetFolderOfPath(c.path), c.folder);
  }
}

}  // namespace
