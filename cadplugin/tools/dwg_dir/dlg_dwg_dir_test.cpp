/*
 * Exercises the directory window through its controls: settings, product data and CSV files go in
 * with clicks and typed text, and the table, grid cells, tabs, message boxes and written files are
 * checked. Open reads the settings, so a test that needs its own settings file writes it before
 * that call. Answers to message boxes and file dialogs are queued in the scripted user ahead of
 * the click that raises them; an unexpected one fails the test. The window's table holds every
 * row, while the grid helpers see just the rows of the active tab.
 */
#include "cadplugin/tools/dwg_dir/dlg_dwg_dir.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "cadplugin/core/dialogs/row_images.h"
#include "cadplugin/tools/dwg_dir/dwg_dir_test_support.h"
#include "cadplugin/tools/dwg_dir/product_data.h"
#include "platform/cad/test_support.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"
#include "platform/ui/windows/window.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"
#include "testkit/file_bytes.h"

namespace {

namespace ui = platform::ui;
namespace win = platform::win;
using dwg_dir_testing::WriteAnsiFile;

class DlgDwgDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected " << what; });
    std::filesystem::create_directories(plugin_);
    std::filesystem::create_directories(temp_);
  }
  // Works without a settings file too: the values then come from a default DwgDirSettings. The
  // warnings are collected but not checked. The context's host stays null, as the window is made
  // outside the plug-in.
  std::unique_ptr<CDlgDwgDir> Open() {
    std::vector<std::string> warnings;
    DwgDirSettings settings =
        ReadDwgDirSettings(plugin_ / kDwgDirIniName, plugin_, DwgDirSettings{}, &warnings);
    auto window = std::make_unique<CDlgDwgDir>(DwgDirContext{plugin_, temp_, settings, "a", "b"});
    EXPECT_TRUE(window->create_modeless().ok());
    return window;
  }
  // Column numbers follow the CSV header: 0 is the book, 2 the running number, 3 the drawing name
  // and 5 the drawing number. The hidden column 0 can be read like the others.
  std::vector<std::string> GridColumn(CDlgDwgDir& d, int column) {
    std::vector<std::string> cells;
    for (int r = 0; r < d.grid().row_count(); ++r)
      cells.push_back(d.grid().row(r)->item(column)->text());
    return cells;
  }
  std::vector<std::string> Tabs(CDlgDwgDir& d) {
    std::vector<std::string> labels;
    for (int t = 0; t < d.tabs().tab_count(); ++t)
      labels.push_back(d.tabs().tab_label(t));
    return labels;
  }
  void KeepPng(CDlgDwgDir& d, const char* name) {
    if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
      // Only a copy for whoever asked for the pictures: no check reads it.
      (void)ui::save_window_png(d.hwnd(), std::filesystem::path(keep) / name);
  }

  // desktop_ must come first because both folders are derived from it, and scoped_ must follow the
  // user_ it points to.
  win::testing::TestDesktop desktop_;
  std::filesystem::path plugin_ = desktop_.folder() / "plugin";
  std::filesystem::path temp_ = desktop_.folder() / "temp";
  ui::ScriptedUser user_;
  ui::ScopedUser scoped_{&user_};
};

TEST_F(DlgDwgDirTest, ExtractionSortsIntoBooksByRangeAndTheCsvReadsAsASpreadsheet) {
  // 分册1 takes both 建筑 and 结构 (ZYCheck0=1,1), 分册2 only 建筑 (1,0). The ranges limit 建筑 by drawing
  // number: A1 to A12 for the first book, A13 to A20 for the second. 结构 has no range, and G-01
  // still lands in 分册1.
  WriteAnsiFile(plugin_ / kDwgDirIniName,
                "[DwgDir]\nPrjCode=P1\nPrjName=工程\n"
                "[BookData]\nLastPrjCode=P1\nNowZYSets=建筑,结构\nNameCounts=2\n"
                "Name0=分册1\nZYCheck0=1,1\nZYData0=A1~A12,\n"
                "Name1=分册2\nZYCheck1=1,0\nZYData1=A13~A20,\n");
  // Each entry gives item, number, name, size and page count, an order unlike that of the table,
  // where the size comes before the number. 给排水 is not in NowZYSets, so S-01 must not appear after
  // the extraction.
  WriteAnsiFile(plugin_ / kProductDataIniName,
                "[DwgData]\nPrjCode=P1\nCount=5\n"
                "Dwg0=结构||G-01||基础||A0||2\n"
                "Dwg1=建筑||A9||一层||A1||1\n"
                "Dwg2=建筑||A10||平面,立面||A1||1\n"
                "Dwg3=建筑||A15||二层||A1||1\n"
                "Dwg4=给排水||S-01||给水||A1||1\n");
  auto d = Open();
  EXPECT_EQ(d->text(), "生成图纸目录");
  ASSERT_EQ(d->grid().column_count(), 7);
  EXPECT_TRUE(d->grid().column(0).hidden);
  EXPECT_EQ(Tabs(*d), (std::vector<std::string>{"图纸目录"}));
  // The strip lies under the grid, 4 pixels into it and 19 below.
  EXPECT_EQ(d->tabs().rect().top, d->grid().rect().bottom - 4);
  EXPECT_EQ(d->tabs().rect().bottom, d->grid().rect().bottom + 19);

  ui::click_item(d->hwnd(), IDC_DWG_DIR_EXTRACT);
  // A9 sorts after A12 and A20 as text: no range takes it.
  EXPECT_EQ(Tabs(*d), (std::vector<std::string>{"分册1", "分册2", "分册1"}));
  // Of five drawings three remain: A9 fits no range and S-01 belongs to no listed item.
  ASSERT_EQ(d->table().rows.size(), 3u);
  EXPECT_EQ(d->table().rows[0][5], "A10");
  EXPECT_EQ(d->table().rows[1][5], "A15");
  EXPECT_EQ(d->table().rows[2][5], "G-01");
  // The first tab shows the rows of its name; its second run shows too.
  EXPECT_EQ(GridColumn(*d, 5), (std::vector<std::string>{"A10", "G-01"}));
  // G-01 is numbered 1, not 2, although it shares the book name with A10: the numbering starts
  // again in the second run.
  EXPECT_EQ(GridColumn(*d, 2), (std::vector<std::string>{"1", "1"}));
  ui::click_at(d->tabs().hwnd(), ui::Point{d->tabs().tab_rect(1).left + 3, 5});
  EXPECT_EQ(d->tabs().active_tab(), 1);
  EXPECT_EQ(GridColumn(*d, 5), (std::vector<std::string>{"A15"}));
  KeepPng(*d, "dwg_dir.png");

  // An edit in the grid reaches the file written at closing.
  d->grid().start_edit(d->grid().row(0), 3);
  ui::type_text(d->grid().hwnd(), " \"甲\"乙");  // the caret starts at the end
  ui::press_key(d->grid().hwnd(), ui::VK_RETURN);
  EXPECT_EQ(d->table().rows[1][3], "二层 \"甲\"乙");
  const auto csv = temp_ / kExtractedCsvName;
  // Extraction has moved the CSV path to the temporary folder; without it the path is DwgDir.csv
  // in the plug-in folder, as the next test shows.
  EXPECT_EQ(d->csv_path(), csv);
  ui::click_item(d->hwnd(), ui::IDCANCEL);
  EXPECT_FALSE(win::is_window(d->hwnd()));
  // A Python script reads the file, so the window's own reader does not vouch for its own writer.
  // The comma in 平面,立面 and the typed quotes must come through within one field each. getconf
  // supplies the system's standard search path for finding python3.
  const auto read =
      platform::cad::testing::run_command("PATH=\"$(getconf PATH)\" python3 '" ATELION_SOURCE_DIR
                                          "/cadplugin/tools/dwg_dir/testdata/read_csv.py' '" +
                                          csv.string() + "'");
  ASSERT_EQ(read.exit_code, 0) << read.output;
  EXPECT_EQ(read.output,
            "[\"分册\", \"项目\", \"序号\", \"图纸名称\", \"图幅\", \"图号\", \"张数\"]\n"
            "[\"分册1\", \"建筑\", \"1\", \"平面,立面\", \"A1\", \"A10\", \"1\"]\n"
            "[\"分册2\", \"建筑\", \"1\", \"二层 \\\"甲\\\"乙\", \"A1\", \"A15\", \"1\"]\n"
            "[\"分册1\", \"结构\", \"1\", \"基础\", \"A0\", \"G-01\", \"2\"]\n");
}

TEST_F(DlgDwgDirTest, WithoutSettingsTheDefaultsServeAndAFailedExportSaysSo) {
  // Records what would be opened through the shell, so that the test can check the call made by
  // the spreadsheet button.
  platform::shell::ShellRecorder shell;
  auto d = Open();
  EXPECT_EQ(d->csv_path(), plugin_ / "DwgDir.csv");
  // With no rows, neither generating nor extracting goes further than its message.
  user_.answer("没有数据信息，无法生成图纸目录！", ui::IDOK);
  ui::click_item(d->hwnd(), ui::IDOK);
  user_.answer("成品区无图纸信息数据！", ui::IDOK);
  ui::click_item(d->hwnd(), IDC_DWG_DIR_EXTRACT);

  // A CSV of three books, one a prefix of another, imported.
  const auto chosen = desktop_.folder() / "chosen.csv";
  WriteAnsiFile(chosen,
                "分册,项目,序号,图纸名称,图幅,图号,张数\n分册1,建筑,,一层,A1,J-01,1\n"
                "分册10,建筑,,二层,A1,J-02,1\n分册10,建筑,,三层,A1,J-03,1\n"
                "分册2,结构,,基础,A0,G-01,2\n");
  user_.answer_file("打开", std::vector<std::string>{chosen.string()});
  ui::click_item(d->hwnd(), IDC_DWG_DIR_IMPORT);
  EXPECT_EQ(Tabs(*d), (std::vector<std::string>{"分册1", "分册10", "分册2"}));
  // 分册1 is a prefix of 分册10, so a single row here shows that books are matched by their whole
  // name.
  EXPECT_EQ(GridColumn(*d, 3), (std::vector<std::string>{"一层"}));
  // The number fields in the file are empty and the import fills them in: 三层 is the second row of
  // 分册10 and gets 2.
  EXPECT_EQ(d->table().rows[2][2], "2");
  KeepPng(*d, "dwg_dir_imported.png");

  // Editing in a spreadsheet: the file is written, then opened through the shell.
  const auto sub = desktop_.folder() / "sub";
  std::filesystem::create_directories(sub);
  const auto edited = sub / "edited.csv";
  user_.answer_file("另存为", std::vector<std::string>{edited.string()});
  ui::click_item(d->hwnd(), IDC_DWG_DIR_EDIT_IN_EXCEL);
  EXPECT_EQ(testkit::ReadFileBytes(edited), FormatDirectoryCsv(d->table()));
  ASSERT_EQ(shell.opens().size(), 1u);
  EXPECT_EQ(shell.opens()[0].verb, "open");
  EXPECT_EQ(shell.opens()[0].file, edited.string());

  // The file's folder became a plain file: the directory cannot be written at closing.
  std::filesystem::remove_all(sub);
  // With a plain file in place of the folder, no path below it can be created, which makes the
  // write fail.
  std::ofstream(sub) << "x";
  user_.answer_containing("图纸目录数据无法写入文件：", ui::IDOK);
  ui::click_item(d->hwnd(), ui::IDCANCEL);
  // The message names edited.csv, so saving for the spreadsheet also made that file the window's
  // CSV path.
  EXPECT_NE(
      user_.message_lines().back().find("|图纸目录数据无法写入文件：" + edited.string() + "|"),
      std::string::npos);
  // A failed write does not hold the window open: once the message is answered it closes.
  EXPECT_FALSE(win::is_window(d->hwnd()));
}

TEST_F(DlgDwgDirTest, BooksBeyondThirtyKeepTheirRowsWithoutATabOrPage) {
  std::string csv = "分册,项目,序号,图纸名称,图幅,图号,张数\n";
  // 31 books are one more than kMaxBookTabs, the smallest number that leaves a book without a tab.
  for (int book = 1; book <= 31; ++book)
    csv += "B" + std::to_string(book) + ",建筑,,图,A1,J,1\n";
  WriteAnsiFile(plugin_ / "DwgDir.csv", csv);
  auto d = Open();
  // Each tab's empty page window by id, shown for the active tab alone.
  auto pages = [&] {
    std::vector<std::pair<int, bool>> found;
    for (win::Hwnd child : win::enum_child_windows(d->tabs().hwnd()))
      found.emplace_back(ui::Window::from_handle(child)->id(), win::is_window_visible(child));
    return found;
  };
  // Even an empty directory has one tab, and with it the first page.
  EXPECT_EQ(pages(), (std::vector<std::pair<int, bool>>{{193, true}}));
  ASSERT_TRUE(d->LoadCsv());
  EXPECT_EQ(d->tabs().tab_count(), kMaxBookTabs);
  std::vector<std::pair<int, bool>> thirty;
  // The last page id is 193 + 29 = 222. After a load the first tab is active, so only 193 is
  // visible.
  for (int id = 193; id <= 222; ++id)
    thirty.emplace_back(id, id == 193);
  EXPECT_EQ(pages(), thirty);
  ui::click_at(d->tabs().hwnd(), ui::Point{d->tabs().tab_rect(1).left + 3, 5});
  // Changing tabs hides the old page and shows the new one; the other 28 stay hidden.
  thirty[0].second = false;
  thirty[1].second = true;
  EXPECT_EQ(pages(), thirty);
  EXPECT_EQ(d->table().books.size(), 31u);
  EXPECT_EQ(d->table().rows.size(), 31u);
  // B20 to B29 begin with B2 as well, yet only the one row of B2 may show.
  EXPECT_EQ(GridColumn(*d, 0), (std::vector<std::string>{"B2"}));
  // Clearing leaves one empty book, with one page.
  ui::click_item(d->hwnd(), IDC_DWG_DIR_CLEAR);
  EXPECT_EQ(Tabs(*d), (std::vector<std::string>{"图纸目录"}));
  EXPECT_EQ(pages(), (std::vector<std::pair<int, bool>>{{193, true}}));
  EXPECT_TRUE(d->table().rows.empty());
  EXPECT_EQ(d->grid().row_count(), 0);
}

// A line that is no row is left out, and the person is told how many.
TEST_F(DlgDwgDirTest, ALoadSaysHowManyLinesItLeftOut) {
  // The two lines to be left out are "too,few" and ",", with two fields each. The heading line is
  // not counted among them.
  WriteAnsiFile(plugin_ / "DwgDir.csv",
                "分册,项目,序号,图纸名称,图幅,图号,张数\n分册1,建筑,,\"一层,A1\",J-01,1\n"
                "too,few\n分册1,结构,,基础,A0,G-01,2\n,\n");
  auto d = Open();
  user_.answer_containing("未读入", ui::IDOK);
  // Lines left out do not make the load fail: it returns true and keeps the good rows around them.
  ASSERT_TRUE(d->LoadCsv());
  EXPECT_EQ(GridColumn(*d, 5), (std::vector<std::string>{"J-01", "G-01"}));
  ASSERT_FALSE(user_.message_lines().empty());
  EXPECT_NE(user_.message_lines().back().find("|有2行不是7或8项的图纸目录行，未读入。\n文件：" +
                                              (plugin_ / "DwgDir.csv").string() + "|"),
            std::string::npos)
      << user_.message_lines().back();
}

TEST_F(DlgDwgDirTest, TheGridHasTheRowImagesAndCentredHeadersAndTheCsvDialogsOfferTheCsvPath) {
  // The alignment checks below expect a centred column where this value is 0 (columns 2, 4 and 6)
  // and a left-aligned one where it is 1 or 2. There are seven columns, so the eighth value has
  // none to act on.
  WriteAnsiFile(plugin_ / kDwgDirIniName, "[DwgDir]\nDRItemDirect=1|2|0|1|0|1|0|0\n");
  auto d = Open();
  const ui::Grid& grid = d->grid();
  ASSERT_EQ(grid.column_count(), 7);
  for (int c = 0; c < grid.column_count(); ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(grid.column(c).header_align, ui::GridAlign::kCenter);
    EXPECT_EQ(grid.column(c).align,
              c == 2 || c == 4 || c == 6 ? ui::GridAlign::kCenter : ui::GridAlign::kLeft);
  }
  ASSERT_EQ(grid.image_list().size(), 21u);
  EXPECT_EQ(grid.image_list()[kDrawingRowImage].width(), 16);
  // Pixel (8, 8) lies in the middle of a 16-pixel image: clear in image 0, opaque in the drawing
  // row's image.
  EXPECT_EQ(grid.image_list()[0].alpha(8, 8), 0) << "the mask colour is clear";
  EXPECT_EQ(grid.image_list()[kDrawingRowImage].alpha(8, 8), 255);

  // The person takes what the open dialogs offer: the window's CSV file.
  WriteAnsiFile(plugin_ / "DwgDir.csv",
                "分册,项目,序号,图纸名称,图幅,图号,张数\n分册1,建筑,,一层,A1,J-01,1\n"
                "分册1,结构,,基础,A0,G-01,2\n");
  // The scripted user names no file of its own, so the import reads these rows only if the dialog
  // offers the window's CSV path.
  user_.accept_offered_file("打开");
  ui::click_item(d->hwnd(), IDC_DWG_DIR_IMPORT);
  EXPECT_EQ(GridColumn(*d, 5), (std::vector<std::string>{"J-01", "G-01"}));
  KeepPng(*d, "dwg_dir_grid.png");  // doc/dwg_dir.png
  // A CSV path with no file behind it: the load asks, offering that path, which cannot be
  // taken (the file must exist): nothing is loaded.
  std::filesystem::remove(plugin_ / "DwgDir.csv");
  EXPECT_FALSE(d->LoadCsv());
  // The failed load must leave the two imported rows in place.
  EXPECT_EQ(d->table().rows.size(), 2u);
  // One box comes from the import button and one from LoadCsv; both must have offered the same
  // path.
  const std::vector<ui::BoxRecord> boxes = user_.transcript();
  ASSERT_EQ(boxes.size(), 2u);
  for (const ui::BoxRecord& box : boxes) {
    EXPECT_EQ(box.kind, "open");
    EXPECT_EQ(box.answer, (plugin_ / "DwgDir.csv").string());
  }
}

}  // namespace
