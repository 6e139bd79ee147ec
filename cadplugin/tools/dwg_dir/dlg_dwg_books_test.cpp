/*
 * Drives the books dialog through a scripted user, with the settings file in a test desktop's
 * folder. Run stores the test's script and opens the dialog modally; the dialog handler calls the
 * script with the live object, so the expectations inside it run before do_modal returns. A script
 * therefore ends by clicking OK or cancel, after which the test reads the stored keys. Message
 * boxes get the answers planned for their texts, and anything unexpected is reported as a failure.
 */
#include "cadplugin/tools/dwg_dir/dlg_dwg_books.h"

#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "cadplugin/tools/dwg_dir/dlg_book_sort.h"
#include "cadplugin/tools/dwg_dir/dwg_dir_test_support.h"
#include "platform/profile/profile.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"
#include "platform/win/test_desktop.h"

namespace {

namespace ui = platform::ui;
namespace win = platform::win;

class DlgDwgBooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected " << what; });
    user_.on_dialog(IDD_DWG_BOOKS, [this](const ui::DialogShown& shown) {
      script_(*dynamic_cast<CDlgDwgBooks*>(ui::Dialog::from_hwnd(shown.hwnd)));
    });
    settings_.zySets = "建筑,结构,电气";
  }
  int Run(std::function<void(CDlgDwgBooks&)> script) {
    script_ = std::move(script);
    CDlgDwgBooks dialog(ini_, "P1", settings_);
    return dialog.do_modal();
  }
  std::string Stored(const char* key) {
    // The fallback text marks a key that is not in the file, which is how a test shows that
    // nothing was saved.
    return platform::profile::get_string(ini_, "BookData", key, "<none>", 260);
  }

  // Members are built in this order: ini_ needs desktop_, and scoped_ is handed the address of
  // user_, so each must stay below what it uses.
  win::testing::TestDesktop desktop_;
  std::filesystem::path ini_ = desktop_.folder() / kDwgDirIniName;
  DwgDirSettings settings_;
  ui::ScriptedUser user_;
  ui::ScopedUser scoped_{&user_};
  std::function<void(CDlgDwgBooks&)> script_;
};

TEST_F(DlgDwgBooksTest, ASharedSpecialtyNeedsItsRangeBeforeSaving) {
  // Both books take 建筑 and the second has no range at the first OK, so that save is refused; the
  // message counts rows from 1.
  user_.answer("第[2]行[建筑]专业需要设置图号范围！", ui::IDOK);
  int result = Run([&](CDlgDwgBooks& d) {
    EXPECT_EQ(d.text(), "分册管理");
    // The reference stays good through this script because it neither deletes a book nor sorts;
    // both replace the grid.
    auto& grid = d.grid();
    // One name column plus a check and a range for each of the three specialties: 1 + 2 * 3 = 7.
    ASSERT_EQ(grid.column_count(), 7);
    EXPECT_EQ(grid.column(2).title, "建筑");
    EXPECT_EQ(grid.column(6).title, "电气");
    ASSERT_EQ(grid.row_count(), 1);
    EXPECT_EQ(grid.row(0)->item(0)->text(), "图纸目录");
    EXPECT_TRUE(grid.row(0)->item(5)->checked());
    grid.row(0)->item(2)->set_text("J1~J5");
    // A second book that takes every specialty, then only the first: the box empties it.
    ui::click_item(d.hwnd(), IDC_DWG_BOOKS_NEW);
    ASSERT_EQ(grid.row_count(), 2);
    grid.row(1)->item(0)->set_text("分册2");
    grid.select(grid.row(1), 0);
    ui::click_item(d.hwnd(), IDC_DWG_BOOKS_CHECK_ALL);  // checks it: all stay ticked
    ui::click_item(d.hwnd(), IDC_DWG_BOOKS_CHECK_ALL);  // unchecks it: none
    EXPECT_FALSE(grid.row(1)->item(1)->checked());
    grid.row(1)->replace_item(1, ui::GridItem::make_check(true));
    ui::click_item(d.hwnd(), ui::IDOK);
    EXPECT_FALSE(d.ended());
    EXPECT_EQ(Stored("NameCounts"), "<none>");
    grid.row(1)->item(2)->set_text("J6~J9");
    if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
      // Only a copy for whoever asked for the pictures: no check reads it.
      (void)ui::save_window_png(d.hwnd(), std::filesystem::path(keep) / "dwg_books.png");
    ui::click_item(d.hwnd(), ui::IDOK);
  });
  EXPECT_EQ(result, ui::IDOK);
  EXPECT_EQ(Stored("LastPrjCode"), "P1");
  EXPECT_EQ(Stored("NowZYSets"), "建筑,结构,电气");
  EXPECT_EQ(Stored("NameCounts"), "2");
  EXPECT_EQ(Stored("ZYCheck0"), "1,1,1");
  // Ranges are stored by position, so the two trailing commas stand for the empty ranges of 结构 and
  // 电气.
  EXPECT_EQ(Stored("ZYData0"), "J1~J5,,");
  EXPECT_EQ(Stored("Name1"), "分册2");
  EXPECT_EQ(Stored("ZYCheck1"), "1,0,0");
  EXPECT_EQ(Stored("ZYData1"), "J6~J9,,");
}

TEST_F(DlgDwgBooksTest, ANewOrderIsSavedAtOnceWithChecksAndRanges) {
  dwg_dir_testing::WriteAnsiFile(ini_,
                                 "[BookData]\nLastPrjCode=P1\nNowZYSets=建筑,结构,电气\n"
                                 "NameCounts=2\nName0=A\nZYCheck0=1,0,1\nZYData0=J1~J5,,D1~D9\n"
                                 "Name1=B\nZYCheck1=1,1,0\nZYData1=J6~J9,G1~G9,\n");
  user_.on_dialog(IDD_BOOK_SORT, [](const ui::DialogShown& shown) {
    auto* list = ui::get_dlg_item(shown.hwnd, IDC_BOOK_SORT_LIST);
    ASSERT_NE(list, nullptr);
    // 电气 starts at index 2, so two moves bring it to the top.
    dynamic_cast<ui::ListBox*>(list)->set_cur_sel(2);
    ui::click_item(shown.hwnd, IDC_BOOK_SORT_UP);
    ui::click_item(shown.hwnd, IDC_BOOK_SORT_UP);
    ui::click_item(shown.hwnd, IDC_BOOK_SORT_UP);  // at the top already: nothing
    ui::click_item(shown.hwnd, ui::IDOK);
  });
  int result = Run([&](CDlgDwgBooks& d) {
    ui::click_item(d.hwnd(), IDC_DWG_BOOKS_SORT);
    EXPECT_EQ(d.grid().column(2).title, "电气");
    EXPECT_EQ(d.grid().row(0)->item(2)->text(), "D1~D9");
    ui::click_item(d.hwnd(), ui::IDCANCEL);
  });
  EXPECT_EQ(result, ui::IDCANCEL);
  // Saved by the sort even though the dialog was closed without saving.
  EXPECT_EQ(Stored("NowZYSets"), "电气,建筑,结构");
  // The old positions are read in the order 2, 0, 1: checks 1,0,1 become 1,1,0, and the empty
  // range of 结构 moves to the end.
  EXPECT_EQ(Stored("ZYCheck0"), "1,1,0");
  EXPECT_EQ(Stored("ZYData0"), "D1~D9,J1~J5,");
  EXPECT_EQ(Stored("ZYCheck1"), "0,1,1");
  EXPECT_EQ(Stored("ZYData1"), ",J6~J9,G1~G9");
}

TEST_F(DlgDwgBooksTest, DeletingTheLastBookLeavesNothingToSave) {
  user_.answer("请先添加分册名称再确定！", ui::IDOK);
  Run([&](CDlgDwgBooks& d) {
    d.grid().select(d.grid().row(0), 0);
    ui::click_item(d.hwnd(), IDC_DWG_BOOKS_DELETE);
    EXPECT_EQ(d.grid().row_count(), 0);
    ui::click_item(d.hwnd(), ui::IDOK);
    // The refused save leaves the dialog open, so the script must cancel it for do_modal to
    // return.
    EXPECT_FALSE(d.ended());
    ui::click_item(d.hwnd(), ui::IDCANCEL);
  });
  EXPECT_EQ(Stored("NameCounts"), "<none>");
}

}  // namespace
