/*
 * Checks the settings reader against real INI files in a scratch folder, and through its results
 * the column list and the specialty rules. The tests cover a missing file, a table of single
 * deviations, and values longer than their buffers. WriteAnsiFile turns the UTF-8 literals into
 * code page 936 with CR LF before they are read. Table cases share one file path and one
 * unchanging `previous`, so no case depends on the one before it.
 */
#include "cadplugin/tools/dwg_dir/dwg_dir_settings.h"

#include <functional>

#include <gtest/gtest.h>

#include "cadplugin/tools/dwg_dir/dwg_dir_test_support.h"
#include "platform/fs/test_folder.h"

namespace {

using dwg_dir_testing::WriteAnsiFile;

// The path names a file that is never written, and `previous` is empty, so every value checked
// here must come from the built-in defaults.
TEST(DwgDirSettingsTest, NoFileGivesTheDefaults) {
  platform::fs::ScratchFolder folder;
  std::vector<std::string> warnings;
  DwgDirSettings s =
      ReadDwgDirSettings(folder.path() / kDwgDirIniName, folder.path(), {}, &warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(s.headPageRows, 16);
  EXPECT_EQ(s.nextPageRows, 19);
  EXPECT_EQ(s.pagesPerLine, 3);
  EXPECT_EQ(s.headTemplate, folder.path() / "图纸目录-首页.dwg");
  EXPECT_EQ(s.nextTemplate, folder.path() / "图纸目录-次页.dwg");
  EXPECT_EQ(s.localPath, folder.path());
  EXPECT_EQ(s.zyGetZtWord, "项目负责人");
  EXPECT_EQ(s.zyGetZtItem, "说明");
  std::vector<DwgDirItem> items = DirectoryItems(s);
  ASSERT_EQ(items.size(), 8u);
  // Width 0 does not clear the shown flag, and the item that is not shown still stays in the list:
  // DirectoryItems filters nothing. The three items also cover direction 1 as left and 0 as
  // centred.
  EXPECT_EQ(items[0], (DwgDirItem{"BOOK", "分册", true, true, 0}));
  EXPECT_EQ(items[2], (DwgDirItem{"DR_XH", "序号", true, false, 60}));
  EXPECT_EQ(items[7], (DwgDirItem{"DR_BZ", "备注", false, false, 180}));
}

TEST(DwgDirSettingsTest, Table) {
  platform::fs::ScratchFolder folder;
  const auto ini = folder.path() / kDwgDirIniName;
  // Only names and titles are filled. A case that relies on them must give the other three lists
  // two entries each, or DirectoryItems returns nothing.
  DwgDirSettings previous;
  previous.itemNames = {"BOOK", "XM"};
  previous.itemTitles = {"分册", "项目"};
  struct Case {
    const char* name;
    const char* ini;
    // A std::function rather than a plain function pointer, because the path case captures
    // `folder`.
    std::function<void(const DwgDirSettings&)> check;
    std::size_t warnings;
  };
  const Case cases[] = {
      {"an empty list keeps the previous run's",
       "[DwgDir]\nDRItemName=\nDRItemTitle=\nDRItemShow=1|1\nDRItemDirect=0|1\nDRGridWidth=5|6\n",
       [](const DwgDirSettings& s) {
         EXPECT_EQ(s.itemNames, (std::vector<std::string>{"BOOK", "XM"}));
         // Names and titles come from `previous`, the rest from the file; lists of mixed origin
         // still join when their lengths agree.
         EXPECT_EQ(DirectoryItems(s).size(), 2u);
       },
       0},
      {"lists of different lengths give no columns",
       "[DwgDir]\nDRItemName=A|B\nDRItemTitle=a\nDRItemShow=1|1\nDRItemDirect=0|0\nDRGridWidth=1|"
       "2\n",
       [](const DwgDirSettings& s) { EXPECT_TRUE(DirectoryItems(s).empty()); }, 0},
      {"too few widths give no columns",
       "[DwgDir]\nDRItemName=A|B\nDRItemTitle=a|b\nDRItemShow=1|1\nDRItemDirect=0|0\nDRGridWidth="
       "1\n",
       [](const DwgDirSettings& s) { EXPECT_TRUE(DirectoryItems(s).empty()); }, 0},
      {"ZYGetZT without a bar gives the default", "[DwgDir]\nZYGetZT=总图\n",
       [](const DwgDirSettings& s) {
         EXPECT_EQ(s.zyGetZtWord, "项目负责人");
         EXPECT_EQ(ProjectItemOf(s, "项目负责人"), "说明");
       },
       0},
      {"ZYAddPixx is appended to other specialties",
       "[DwgDir]\nZYGetZT=总图|总说明\nZYAddPixx=专业\n",
       [](const DwgDirSettings& s) {
         EXPECT_EQ(ProjectItemOf(s, "总图"), "总说明");
         EXPECT_EQ(ProjectItemOf(s, "电气"), "电气专业");
       },
       0},
      {"ZYSetsOut leaves out by substring", "[DwgDir]\nZYSetsOut=暖通,电气\n",
       [](const DwgDirSettings& s) {
         EXPECT_TRUE(IsSpecialtyLeftOut(s, "暖通"));
         // 电 is not listed itself and matches only as part of 电气.
         EXPECT_TRUE(IsSpecialtyLeftOut(s, "电"));
         EXPECT_TRUE(IsSpecialtyLeftOut(s, ""));
         EXPECT_FALSE(IsSpecialtyLeftOut(s, "建筑"));
       },
       0},
      {"page counts that make no layout take the defaults",
       "[DwgDir]\nDRHeadPageNums=-2\nDRNextPageNums=0\nDRPageShowCols=0\n",
       [](const DwgDirSettings& s) {
         EXPECT_EQ(s.headPageRows, 16);
         EXPECT_EQ(s.nextPageRows, 19);
         // Zero columns is kept as it is, which is why three odd counts give just two warnings.
         EXPECT_EQ(s.pagesPerLine, 0);
       },
       2},
      {"an empty head page count is none", "[DwgDir]\nDRHeadPageNums=\nDRNextPageNums=12abc\n",
       [](const DwgDirSettings& s) {
         // The key is present but empty, so it reads as 0 and not as the default 16; zero head
         // rows are allowed and give no warning.
         EXPECT_EQ(s.headPageRows, 0);
         EXPECT_EQ(s.nextPageRows, 12);
       },
       0},
      {"relative paths are taken from the plug-in folder, absolute ones as they are",
       "[DwgDir]\nDRHeadPageTmp=tmp/head.dwg\nDRNextPageTmp=/srv/next.dwg\nLocalPath=out\n",
       [&](const DwgDirSettings& s) {
         EXPECT_EQ(s.headTemplate, folder.path() / "tmp/head.dwg");
         EXPECT_EQ(s.nextTemplate, std::filesystem::path("/srv/next.dwg"));
         EXPECT_EQ(s.localPath, folder.path() / "out");
       },
       0},
  };
  // Each round overwrites the file and starts a fresh warnings list; the reader only appends, so a
  // shared list would add up the counts of earlier cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAnsiFile(ini, c.ini);
    std::vector<std::string> warnings;
    c.check(ReadDwgDirSettings(ini, folder.path(), previous, &warnings));
    EXPECT_EQ(warnings.size(), c.warnings);
  }
}

TEST(DwgDirSettingsTest, ValuesAreCutAtTheirBuffers) {
  platform::fs::ScratchFolder folder;
  const auto ini = folder.path() / kDwgDirIniName;
  // 600 characters exceed both buffers, 260 and 520, so one name tests both limits.
  const std::string long_name(600, 'n');
  WriteAnsiFile(ini, "[DwgDir]\nPrjName=" + long_name + "\nLocalPath=/" + long_name + "\n");
  std::vector<std::string> warnings;
  DwgDirSettings s = ReadDwgDirSettings(ini, folder.path(), {}, &warnings);
  // One character of the buffer goes to the terminator: 260 leaves 259.
  EXPECT_EQ(s.prjName.size(), kDwgDirValueChars - 1);
  // The leading slash is among the 519 characters kept. It also makes the path absolute, so the
  // scratch folder's length does not enter the count.
  EXPECT_EQ(s.localPath.native().size(), kDwgDirPathChars - 1);
}

}  // namespace
