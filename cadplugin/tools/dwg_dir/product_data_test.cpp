/*
 * Checks the way from the INI file of finished drawings to directory rows. The first test covers
 * reading alone. The second loads book assignments from a file of its own, extracts a hand-built
 * drawing list and passes the result through CSV text to see how books are recovered. The last
 * covers the cases that return a message instead of rows.
 */
#include "cadplugin/tools/dwg_dir/product_data.h"

#include <gtest/gtest.h>

#include "cadplugin/tools/dwg_dir/dwg_dir_csv.h"
#include "cadplugin/tools/dwg_dir/dwg_dir_test_support.h"
#include "platform/fs/test_folder.h"

namespace {

using dwg_dir_testing::WriteAnsiFile;

TEST(ProductDataTest, EntriesOfFiveFieldsAreRead) {
  platform::fs::ScratchFolder folder;
  const auto ini = folder.path() / kProductDataIniName;
  // Dwg1 has four fields, Dwg2 has six and Dwg3 is absent. All three are passed over without
  // ending the read, so Dwg4 is still found, and the count stays at the claimed 5.
  WriteAnsiFile(ini,
                "[DwgData]\nPrjCode=P1\nCount=5\n"
                "Dwg0=建筑||J-01||平面||A1||1\n"
                "Dwg1=建筑||J-02||立面||A1\n"
                "Dwg2=建筑||J-03||剖面||A1||1||x\n"
                "Dwg4=结构||G-01||基础||A0||2\n");
  ProductData data = ReadProductData(ini);
  EXPECT_EQ(data.prjCode, "P1");
  EXPECT_EQ(data.count, 5);
  EXPECT_EQ(data.drawings, (std::vector<ProductDrawing>{{"建筑", "J-01", "平面", "A1", "1"},
                                                        {"结构", "G-01", "基础", "A0", "2"}}));
}

TEST(ProductDataTest, DrawingsGoToTheirBooksByRange) {
  platform::fs::ScratchFolder folder;
  const auto books_ini = folder.path() / kDwgDirIniName;
  // The check flags and ranges follow the order of the specialties: 分册1 takes all three, 分册2 just
  // 建筑. That one is therefore shared and split by number, A01~A12 against A13~A20.
  WriteAnsiFile(books_ini,
                "[BookData]\nNowZYSets=项目负责人,建筑,结构\nNameCounts=2\n"
                "Name0=分册1\nZYCheck0=1,1,1\nZYData0=,A01~A12,\n"
                "Name1=分册2\nZYCheck1=0,1,0\nZYData1=,A13~A20,\n");
  ProductData data;
  data.prjCode = "P1";
  data.count = 7;
  data.drawings = {{"结构", "G-01", "基础", "A0", "2"},
                   {"建筑", "a05", "一层", "A1", "1"},
                   {"建筑", "A9", "二层", "A1", "1"},  // sorts after A20: no book
                   {"建筑", "A15", "三层", "A1", "1"},
                   {"暖通", "N-01", "未知", "A1", "1"},
                   {"项目负责人", "S-01", "设计说明", "A1", "1"},
                   {"建筑", "A10", "四层", "A1", "1"}};
  DwgDirSettings settings;
  // Drawings of this specialty show 说明 as their project item; the other specialties show their own
  // name.
  settings.zyGetZtWord = "项目负责人";
  settings.zyGetZtItem = "说明";
  Extraction extracted = ExtractDirectory(data, "P1", LoadBookAssignments(books_ini), settings,
                                          dwg_dir_testing::DefaultShownItems());
  ASSERT_EQ(extracted.message, "");
  using Row = std::vector<std::string>;
  // The sixth drawing comes first because its specialty leads the list. Serial numbers restart at
  // each change of book, so 分册1 counts 1, 2 and, after the 分册2 row, 1, 2 again. A9 and the
  // unlisted 暖通 are gone.
  EXPECT_EQ(extracted.table.rows,
            (std::vector<Row>{{"分册1", "说明", "1", "设计说明", "A1", "S-01", "1"},
                              {"分册1", "建筑", "2", "一层", "A1", "a05", "1"},
                              {"分册2", "建筑", "1", "三层", "A1", "A15", "1"},
                              {"分册1", "建筑", "1", "四层", "A1", "A10", "1"},
                              {"分册1", "结构", "2", "基础", "A0", "G-01", "2"}}));
  // Reloaded through the CSV, the books follow the row order.
  DirectoryTable reloaded = LoadDirectoryRecords(
      dwg_dir_testing::DefaultShownItems(), ParseCsvRecords(FormatDirectoryCsv(extracted.table)));
  // Each entry is a run of adjacent rows given as name, first row and row count, so 分册1 appears
  // twice.
  EXPECT_EQ(reloaded.books,
            (std::vector<DirectoryBook>{{"分册1", 0, 2}, {"分册2", 2, 1}, {"分册1", 3, 2}}));
}

TEST(ProductDataTest, NothingToExtract) {
  ProductData data;
  data.prjCode = "P1";
  data.count = 1;
  BookAssignments books;
  books.specialties = {"建筑"};
  DwgDirSettings settings;
  EXPECT_EQ(ExtractDirectory(data, "P2", books, settings, {}).message, "成品区无图纸信息数据！");
  data.count = 0;
  EXPECT_EQ(ExtractDirectory(data, "P1", books, settings, {}).message, "成品区无图纸信息数据！");
  // Restores a positive count so that the data check passes and the missing specialties decide the
  // message.
  data.count = 1;
  EXPECT_EQ(ExtractDirectory(data, "P1", BookAssignments{}, settings, {}).message,
            "请首先进行[分册及专业模板管理]，再重试此功能！");
}

}  // namespace
