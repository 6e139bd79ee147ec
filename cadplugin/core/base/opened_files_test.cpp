// The opened-drawing registry.
#include "cadplugin/core/base/opened_files.h"

#include <gtest/gtest.h>

namespace {

// Four spellings of one path, differing only in case, must reach the same entry.
TEST(OpenedFilesTest, PathsMatchInAnyCaseAndTheFirstIdsStay) {
  COpenedFiles files;
  files.RegisterOpenedFile("C:\\Work\\A.dwg", 1, 2, 3);
  files.RegisterOpenedFile("c:\\work\\a.dwg", 7, 8, 9);
  const auto found = files.FindOpenedFile("c:\\WORK\\a.DWG");
  ASSERT_TRUE(found);
  // The first call gave 1, 2, 3 as file, project and directory; 7, 8, 9 from the second must not
  // show.
  EXPECT_EQ(found->m_nFileId, 1);
  EXPECT_EQ(found->m_nPrjId, 2);
  EXPECT_EQ(found->m_nDirId, 3);
  EXPECT_FALSE(files.FindOpenedFile("C:\\Work\\B.dwg"));
  files.UnregisterOpenedFile("C:\\WORK\\A.DWG");
  EXPECT_EQ(files.size(), 0u);
}

}  // namespace
