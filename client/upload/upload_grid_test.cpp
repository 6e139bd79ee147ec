/*
 * Checks the upload grid as a real control inside a frame on a test desktop, and the progress cell
 * on its own. The grid tests add rows through AddUploadRow and read the cells back, then drive a
 * row through its transport interface and follow its item until it is freed. The progress cell
 * needs no window: it is drawn into an image whose pixels are counted.
 */
#include "client/upload/upload_grid.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/upload/sync_resources.h"
#include "platform/ui/frames/frame.h"
#include "platform/ui/paint/visual_manager.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"

namespace {

namespace ui = platform::ui;
namespace win = platform::win;

// Sets just the fields that AddUploadRow reads. m_strExt stays empty, so the icons expected below
// can come from nothing but the file name.
std::unique_ptr<UploadItem> Item(const std::string& name, std::int64_t size,
                                 const std::string& xref = "") {
  auto item = std::make_unique<UploadItem>();
  item->m_strName = name;
  item->m_nSize = size;
  item->m_strXrefInfo = xref;
  return item;
}

class UploadGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The column titles and the icon bitmap are loaded by SetUpColumns, so the resources have to
    // be registered before it runs.
    RegisterSyncResources();
    ASSERT_TRUE(m_frame
                    .create_frame(ui::FrameParams{"TestFrame", "同步", win::WS_POPUP,
                                                  win::Rect{0, 0, 1200, 300}})
                    .ok());
    ASSERT_TRUE(m_grid
                    .create_control("GridCtrl", "", win::WS_VISIBLE, win::Rect{0, 0, 1200, 300},
                                    m_frame.hwnd(), 1011)
                    .ok());
    m_grid.SetUpColumns();
  }

  // Members are destroyed in reverse order: the grid goes first, then its parent frame, and the
  // desktop that both live on goes last.
  win::testing::TestDesktop m_desktop;
  ui::Frame m_frame;
  CUpLoadTreeCtrl m_grid;
};

TEST_F(UploadGridTest, ColumnsAndIconsComeFromTheResources) {
  const std::vector<std::pair<std::string, int>> columns = {{"文件名", 300},   {"文件大小", 100},
                                                            {"上传操作", 120}, {"状态", 200},
                                                            {"进度", 120},     {"参照信息", 340}};
  ASSERT_EQ(m_grid.column_count(), static_cast<int>(columns.size()));
  for (int c = 0; c < m_grid.column_count(); ++c) {
    EXPECT_EQ(m_grid.column(c).title, columns[c].first);
    EXPECT_EQ(m_grid.column(c).width_px, columns[c].second);
  }
  ASSERT_EQ(m_grid.image_list().size(), static_cast<size_t>(kFileIconCount));
  // The mask colour is transparent, the page is not.
  const ui::Image& icon = m_grid.image_list()[4];
  EXPECT_EQ(icon.alpha(0, 0), 0);
  EXPECT_NE(icon.alpha(8, 8), 0);
}

TEST_F(UploadGridTest, ARowShowsItsItem) {
  // The sizes cover a plain file, one past 32 bits (5 * 2^30 is 5368709120 bytes) and 0, which
  // marks a file as unreadable and turns its status red. README has no extension and falls back to
  // kOtherFileIcon.
  const struct {
    const char* name;
    std::int64_t size;
    int icon;
    const char* sizeText;
    const char* status;
    ui::Colour statusColour;
    const char* xref;
    const char* xrefCell;
  } cases[] = {
      {"plan.dwg", 2048, 4, "2.00 KB", kStatusWaiting, ui::kDefaultColour, "[]", ""},
      {"说明.rtf", 5ll << 30, 19, "5.00 GB", kStatusWaiting, ui::kDefaultColour, "xref", "xref"},
      {"open.xlsx", 0, 16, "0 字节", kStatusUnreadable, kTextRed, "", ""},
      {"README", 10, kOtherFileIcon, "10 字节", kStatusWaiting, ui::kDefaultColour, "[1]", "[1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CUpLoadGridRow* row = m_grid.AddUploadRow(Item(c.name, c.size, c.xref));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Item()->m_strName, c.name);
    EXPECT_EQ(row->item(kColumnName)->text(), c.name);
    EXPECT_EQ(row->item(kColumnName)->image(), c.icon);
    EXPECT_EQ(row->item(kColumnSize)->text(), c.sizeText);
    // Compares pointers, not contents: had the row kept a pointer to some other cell, a choice
    // made in the grid would never be seen through OperationItem().
    EXPECT_EQ(row->OperationItem(), row->item(kColumnOperation));
    EXPECT_EQ(row->OperationItem()->text(), "");
    EXPECT_EQ(row->OperationItem()->options(),
              (std::vector<std::string>{"上传覆盖", "生成新版", "不上传"}));
    EXPECT_TRUE(row->OperationItem()->allow_edit());
    EXPECT_EQ(row->item(kColumnStatus)->text(), c.status);
    EXPECT_EQ(row->item(kColumnStatus)->text_colour(), c.statusColour);
    EXPECT_EQ(row->ProgressItem(), row->item(kColumnProgress));
    EXPECT_EQ(row->ProgressItem()->int_value(), 0);
    EXPECT_EQ(row->ProgressItem()->Range(), kProgressRange);
    EXPECT_EQ(row->item(kColumnXref)->text(), c.xrefCell);
    for (int column : {kColumnName, kColumnSize, kColumnStatus, kColumnProgress, kColumnXref})
      EXPECT_FALSE(row->item(column)->allow_edit()) << column;
  }
  // The rows of all cases pile up in the one grid, so the count is that of the table.
  EXPECT_EQ(m_grid.row_count(), 4);
}

TEST_F(UploadGridTest, TheRowIsItsTransportsView) {
  CUpLoadGridRow* row = m_grid.AddUploadRow(Item("a.png", 100));
  // Calls go through the base class, as a transport makes them; SetStatus below is not part of
  // that interface and is called on the row.
  CUploadRowView& view = *row;
  view.SetProgress(40);
  view.SetStatusText("正在上传...");
  EXPECT_EQ(row->ProgressItem()->int_value(), 40);
  EXPECT_EQ(row->item(kColumnStatus)->text(), "正在上传...");
  row->SetStatus("同步完成", kTextGreen);
  EXPECT_EQ(row->item(kColumnStatus)->text_colour(), kTextGreen);
}

TEST_F(UploadGridTest, ItemsAreFreedWithTheRowsAndWhenTheGridGoes) {
  m_grid.AddUploadRow(Item("a.dwg", 1));
  m_grid.AddUploadRow(Item("b.dwg", 1));
  m_grid.RemoveAllItems();
  EXPECT_EQ(m_grid.row_count(), 0);

  CUpLoadGridRow* kept = m_grid.AddUploadRow(Item("c.dwg", 1));
  ASSERT_NE(kept->Item(), nullptr);
  // Destroying the window sends WM_DESTROY to the grid. The loop then checks whichever rows the
  // grid still holds and does not require that any remain.
  ASSERT_TRUE(win::destroy_window(m_grid.hwnd()).ok());
  for (int i = 0; i < m_grid.row_count(); ++i)
    EXPECT_EQ(static_cast<CUpLoadGridRow*>(m_grid.row(i))->Item(), nullptr);
}

TEST(CProgressItemTest, TheBarNeedsMoreThanTenPixelsBesideTheText) {
  const ui::Colour accent = ui::visual_manager().colours().accent;
  // The field `bar` means that filled pixels are expected. At value 0 a 120-pixel cell has room
  // for a bar, but nothing of it is filled, so the answer is false there too.
  const struct {
    const char* name;
    int width;
    int value;
    bool bar;
  } cases[] = {
      {"wide, half done", 120, 50, true},
      {"too narrow for a bar", 40, 50, false},
      {"wide, nothing done", 120, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::Image picture(c.width, 24, ui::rgb(255, 255, 255));
    ui::Canvas canvas(picture);
    CProgressItem cell(c.value, kProgressRange);
    cell.on_draw_value(canvas, win::Rect{0, 0, c.width, 24});
    int accentPixels = 0;
    // Row 12 is the middle of the 24-pixel cell, well inside the bar's span from 4 to 20. The mask
    // compares the colour bytes and leaves out the top byte.
    for (int x = 0; x < c.width; ++x)
      if ((picture.pixel(x, 12) & 0xFFFFFF) == (accent & 0xFFFFFF))
        ++accentPixels;
    EXPECT_EQ(accentPixels > 0, c.bar);
  }
}

}  // namespace
