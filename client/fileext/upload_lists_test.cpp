// The upload lists after the import into the local folder: a file the import left out
// leaves every list, so each copy goes up under its own remote name.
#include "client/fileext/upload_lists.h"

#include <gtest/gtest.h>

namespace fileext {
namespace {

TEST(UploadListsTest, AFileLeftOutByTheImportLeavesEveryList) {
  const struct {
    const char* name;
    std::vector<std::string> copies;
    std::vector<size_t> kept;  // the entries that stay, by their index before
  } cases[] = {
      {"all arrived", {"/w/a.dwg", "/w/b.dwg", "/w/c.dwg"}, {0, 1, 2}},
      {"the copy failed: the sources go up", {"/src/a.dwg", "/src/b.dwg", "/src/c.dwg"}, {0, 1, 2}},
      {"the middle one cut short", {"/w/a.dwg", "/w/c.dwg"}, {0, 2}},
      {"the first one cut short", {"/w/b.dwg", "/w/c.dwg"}, {1, 2}},
      {"none arrived", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UploadLists lists;
    const char* names[] = {"a.dwg", "b.dwg", "c.dwg"};
    for (int i = 0; i < 3; ++i) {
      lists.Add(std::string("/src/") + names[i], std::string("/prj/") + names[i], 10 + i,
                static_cast<std::uint32_t>(i));
      lists.versions.back() = static_cast<std::uint32_t>(20 + i);
      lists.xrefTexts.back() = std::string("ref-") + names[i];
    }
    lists.KeepImported(c.copies);
    EXPECT_EQ(lists.localPaths, c.copies);
    ASSERT_EQ(lists.remotePaths.size(), c.kept.size());
    ASSERT_EQ(lists.dirIds.size(), c.kept.size());
    ASSERT_EQ(lists.versions.size(), c.kept.size());
    ASSERT_EQ(lists.registerFlags.size(), c.kept.size());
    ASSERT_EQ(lists.xrefTexts.size(), c.kept.size());
    for (size_t k = 0; k < c.kept.size(); ++k) {
      const size_t i = c.kept[k];
      EXPECT_EQ(lists.remotePaths[k], std::string("/prj/") + names[i]);
      EXPECT_EQ(lists.dirIds[k], 10 + i);
      EXPECT_EQ(lists.versions[k], 20 + i);
      EXPECT_EQ(lists.registerFlags[k], i);
      EXPECT_EQ(lists.xrefTexts[k], std::string("ref-") + names[i]);
    }
  }
}

}  // namespace
}  // namespace fileext
