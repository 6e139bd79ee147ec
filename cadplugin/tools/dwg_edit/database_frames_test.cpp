// The editor over a real drawing: ezdxf makes frames in model and paper space, the dialog
// edits and saves them, and ezdxf reads the saved attributes back.
#include "cadplugin/tools/dwg_edit/database_frames.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/cad/test_support.h"
#include "platform/text/encoding.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/test_desktop.h"

namespace {

namespace ui = platform::ui;
namespace cad = platform::cad;

std::string Script(const char* name) {
  return std::string(ATELION_SOURCE_DIR) + "/cadplugin/tools/testdata/" + name;
}

TEST(DatabaseFramesTest, FramesOfModelAndPaperSpaceAreEditedAndSaved) {
  platform::win::testing::TestDesktop desktop;
  const auto drawing = desktop.folder() / "frames.dxf";
  auto made = cad::testing::run_python_script(Script("make_title_frames.py"), {drawing.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const auto config = desktop.folder() / kDwgEditConfigName;
  std::ofstream(config, std::ios::binary)
      << platform::text::utf8_to_ansi(
             "[DwgEdit]\r\nArName=图号,图名\r\nArWidth=80,120\r\nArMark=TH,TM\r\nArShow=1,1\r\n")
             .text;

  cad::Database db;
  ASSERT_TRUE(db.read_dxf_file(drawing).ok());
  DatabaseFrames frames(db, "TK_A3");
  ui::ScriptedUser user;
  user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected " << what; });
  user.answer("确定要将所有更改内容更新到图纸中吗？", ui::IDYES);
  user.on_dialog(IDD_DWG_EDITOR, [&](const ui::DialogShown& shown) {
    auto& dialog = *dynamic_cast<CDlgDwgEditor*>(ui::Dialog::from_hwnd(shown.hwnd));
    CEasyInputGridCtrl& grid = dialog.grid();
    ASSERT_EQ(grid.row_count(), 2);  // NOTE is no frame
    EXPECT_EQ(grid.row(0)->item(1)->text(), "平面");
    EXPECT_EQ(grid.row(1)->item(0)->text(), "A-02");
    // The model-space name down the column, and a new number for the paper-space frame.
    grid.select(grid.row(0), 1);
    ui::click_item(shown.hwnd, IDC_DWG_EDITOR_COPY_DOWN);
    grid.select(grid.row(1), 0);
    ui::press_key(grid.hwnd(), ui::VK_F2);
    ui::type_text(grid.hwnd(), "B-02");
    ui::press_key(grid.hwnd(), ui::VK_RETURN);
    ui::click_item(shown.hwnd, ui::IDOK);
  });
  ui::ScopedUser scoped(&user);
  CDlgDwgEditor dialog(config, frames);
  EXPECT_EQ(dialog.do_modal(), ui::IDOK);
  EXPECT_EQ(db.open_object_count(), 0u);
  const auto saved = desktop.folder() / "saved.dxf";
  ASSERT_TRUE(db.save_as(saved).ok());
  auto read = cad::testing::run_python_script(Script("read_title_frames.py"), {saved.string()});
  ASSERT_EQ(read.exit_code, 0) << read.output;
  // The paper-space frame's name lies on a locked layer and keeps its text.
  EXPECT_EQ(read.output,
            "Model|TK_A3_FRAME|TH=A-01;TM=平面\n"
            "Model|NOTE|TH=X;TM=Y\n"
            "Layout1|TK_A3_FRAME|TH=B-02;TM=立面\n");
}

}  // namespace
