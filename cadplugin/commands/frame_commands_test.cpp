// Title frames inserted one after another with their project fields, the frame and layer
// template dialogs, and the layer initialisation, on an in-process host.
#include "cadplugin/commands/frame_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "cadplugin/commands/frame_dialogs.h"
#include "cadplugin/commands/template_files.h"
#include "cadplugin/core/base/client_settings.h"
#include "cadplugin/core/testing/core_test_fixture.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/test_support.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"
#include "platform/win/windows.h"

namespace cad = platform::cad;
namespace ui = platform::ui;
namespace win = platform::win;

namespace {

// A frame drawing: an outline on "STD-WALL" and, last, the title block "TK_A3" with the attributes
// XMMC, XMMC2, ZYXM (the specialty) and NOTE.
constexpr const char* kMakeFrame = R"(
import sys, ezdxf
doc = ezdxf.new("R2004")
tk = doc.blocks.new("TK_A3")
for i, tag in enumerate(["XMMC", "XMMC2", "ZYXM", "NOTE"]):
    tk.add_attdef(tag, insert=(20 * i, 0), dxfattribs={"height": 2.5})
doc.layers.add("STD-WALL", color=2)
doc.modelspace().add_line((0, 0), (420, 0), dxfattribs={"layer": "STD-WALL"})
doc.modelspace().add_blockref("TK_A3", (300, 10)).add_auto_attribs(
    {"XMMC": "", "XMMC2": "keep", "ZYXM": "", "NOTE": "note"})
doc.saveas(sys.argv[1])
)";

using Texts = std::map<std::string, std::string>;

// Gives each test a frames folder, project info that points to it, and typed input. The folder
// "A3" holds one real drawing among decoys, so the dialogs have something to leave out.
class FrameCommandTest : public acorel::testing::CoreHostFixture {
 protected:
  void SetUp() override {
    CoreHostFixture::SetUp();
    frames_ = work_ / "frames";
    // old.dwg is a folder despite its name and must not show up among the templates.
    std::filesystem::create_directories(frames_ / "A3" / "old.dwg");
    const cad::testing::ScriptRun made =
        cad::testing::run_python_code(kMakeFrame, {(frames_ / "A3" / "A3.dwg").string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    // These hold no drawing data; they are there only for the listing, where the first two are
    // expected and notes.txt is not.
    for (const char* name : {"A3.dwt", "A3.dwg.bak", "notes.txt"})
      std::ofstream(frames_ / "A3" / name) << "x";
    CProjectInfo& info = module_->projectInfo;
    info.T0_BlockName = "TK";
    info.LBPMName = "XMMC";
    info.LBPMName2 = "XMMC2";
    info.LBZYName = "ZYXM";
    // Counted in characters, so the 12-character name used below is split 8 and 4.
    info.LBCrNameNum = 8;
    info.ZYName = "建筑";
    info.StandTKPath = frames_.string();
    // This folder holds only the subfolder A3 and no drawing of its own, which the layer test
    // relies on.
    info.StandTempPath = frames_.string();
    // Hands over typed_ in one go and clears it, so each text is consumed once; false tells the
    // host that nothing is left to read.
    host_->set_input_source([this](std::string& buffer) {
      buffer += typed_;
      typed_.clear();
      return !buffer.empty();
    });
  }
  // Collects the attributes by tag for each live TK_A3 reference in model space. It needs a
  // current document, and other references are skipped.
  std::vector<Texts> TitleBlocks() const {
    std::vector<Texts> found;
    cad::Database& db = host_->documents().current()->database();
    for (cad::ObjectId id : db.model_space()->live_entities()) {
      auto* reference = db.object_as<cad::BlockReference>(id);
      if (reference == nullptr || reference->block_name() != "TK_A3")
        continue;
      Texts texts;
      for (cad::Attribute* attribute : reference->attributes())
        texts[attribute->tag()] = attribute->text_string();
      found.push_back(texts);
    }
    return found;
  }

  ui::ScriptedUser user_;
  ui::ScopedUser scoped_{&user_};
  std::filesystem::path frames_;
  std::string typed_;
};

// Each of these characters takes three bytes in UTF-8, so the cut after 8 characters falls at byte
// 24; a cut at byte 8 would split the third character. A shorter text comes back whole, with
// nothing after it.
TEST_F(FrameCommandTest, NamesSplitByCharactersNotBytes) {
  const std::string name = "一二三四五六七八九十百千";
  EXPECT_EQ(FirstChars(name, 8), "一二三四五六七八");
  EXPECT_EQ(CharsAfter(name, 8), "九十百千");
  EXPECT_EQ(FirstChars("短名", 8), "短名");
  EXPECT_EQ(CharsAfter("短名", 8), "");
}

// ATELION_UI_PNG_DIR=DIR keeps the frame dialog's picture there.
TEST_F(FrameCommandTest, ThreeFramesThenEscGiveThreeFilledFrames) {
  module_->projectInfo.PMName = "一二三四五六七八九十百千";
  std::vector<std::string> templates;
  // Runs while the dialog is up, so the list has to be copied before OK closes it.
  user_.on_dialog(IDD_EXT_TK, [&](const ui::DialogShown& shown) {
    auto* self = ui::Dialog::from_hwnd(shown.hwnd);
    auto* list = self->item_as<ui::ComboBox>(IDC_TK_TEMPLATE);
    for (int i = 0; i < list->count(); ++i)
      templates.push_back(list->item_text(i));
    const ui::Image picture = ui::render_window(shown.hwnd);
    if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
      // A copy for people to look at, made only when asked for; the test stands without it.
      (void)picture.save_png(std::filesystem::path(keep) / "ext_tk.png");
    ui::click_item(shown.hwnd, ui::IDOK);
  });
  // Each insertion takes three lines. The first two give a point and two empty answers, the third
  // a point with 90 and 2, so a frame placed with other values is filled as well. The final \x03
  // cancels the fourth insertion and so ends the loop.
  typed_ = "0,0\n\n\n500,0\n\n\n1000,0\n90\n2\n\x03";
  InsertTitleFrames(*module_);
  // Neither the folder old.dwg nor notes.txt is offered.
  EXPECT_EQ(templates, (std::vector<std::string>{"A3.dwg", "A3.dwg.bak", "A3.dwt"}));
  const std::vector<Texts> frames = TitleBlocks();
  ASSERT_EQ(frames.size(), 3u);
  // The name is longer than 8 characters, so its rest replaces the "keep" that the drawing had in
  // XMMC2. NOTE belongs to no label and keeps its text.
  const Texts expected = {
      {"XMMC", "一二三四五六七八"}, {"XMMC2", "九十百千"}, {"ZYXM", "建筑"}, {"NOTE", "note"}};
  for (const Texts& frame : frames)
    EXPECT_EQ(frame, expected);
}

TEST_F(FrameCommandTest, AShortNameLeavesTheSecondFieldAndCancelInsertsNothing) {
  module_->projectInfo.PMName = "短名";
  // Captured by reference, so changing it later changes how the same handler closes the next
  // dialog.
  int answer = ui::IDOK;  // the one handler of the dialog answers this
  user_.on_dialog(IDD_EXT_TK,
                  [&](const ui::DialogShown& shown) { ui::click_item(shown.hwnd, answer); });
  // One frame, then the cancel that ends the loop.
  typed_ = "0,0\n\n\n\x03";
  InsertTitleFrames(*module_);
  ASSERT_EQ(TitleBlocks().size(), 1u);
  EXPECT_EQ(TitleBlocks()[0].at("XMMC"), "短名");
  // Two characters fit into the first field, so the second keeps the text it had in the drawing.
  EXPECT_EQ(TitleBlocks()[0].at("XMMC2"), "keep");

  // Cancelling the dialog returns before any insertion, so the count stays at the one frame from
  // the first run.
  answer = ui::IDCANCEL;
  InsertTitleFrames(*module_);
  EXPECT_EQ(TitleBlocks().size(), 1u);
}

TEST_F(FrameCommandTest, AMissingFrameFolderIsToldAndOkWantsAType) {
  // A folder that does not exist leaves the dialog without a type to choose.
  module_->projectInfo.StandTKPath = (work_ / "none").string();
  user_.answer_containing("没有发现图框模板", ui::IDOK);
  user_.answer("请首选选择图框类型！", ui::IDOK);
  // OK is refused for want of a type and the dialog stays up, so a second click is needed to end
  // it.
  user_.on_dialog(IDD_EXT_TK, [](const ui::DialogShown& shown) {
    ui::click_item(shown.hwnd, ui::IDOK);
    ui::click_item(shown.hwnd, ui::IDCANCEL);
  });
  InsertTitleFrames(*module_);
  // One message about the folder, which must name it, and one for the refused OK.
  ASSERT_EQ(user_.message_lines().size(), 2u);
  EXPECT_NE(user_.message_lines()[0].find("文件夹[" + (work_ / "none").string() + "]"),
            std::string::npos);
}

TEST_F(FrameCommandTest, TheLayerTemplateBringsItsLayers) {
  // The specialty comes from the client; without one the folder itself is listed.
  int listed = -1;
  // The first run only looks at the list and cancels; the second, with OK, really inserts.
  int answer = ui::IDCANCEL;
  user_.on_dialog(IDD_INIT_LAY, [&](const ui::DialogShown& shown) {
    listed = ui::Dialog::from_hwnd(shown.hwnd)->item_as<ui::ComboBox>(IDC_LAY_TEMPLATE)->count();
    if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
      // A copy for people to look at, made only when asked for; the test stands without it.
      (void)ui::render_window(shown.hwnd).save_png(std::filesystem::path(keep) / "init_lay.png");
    ui::click_item(shown.hwnd, answer);
  });
  InitLayers(*module_);
  EXPECT_EQ(listed, 0) << "no drawing in the frames folder itself";
  // Now the folder with the files itself is the template folder, so the same three entries as in
  // the frame dialog are expected.
  module_->projectInfo.StandTempPath = (frames_ / "A3").string();
  answer = ui::IDOK;
  InitLayers(*module_);
  EXPECT_EQ(listed, 3);
  cad::Database& db = host_->documents().current()->database();
  // STD-WALL exists only in the template drawing, so finding it here shows that the insertion
  // brought the layer over; the block's name shows how it came in.
  EXPECT_NE(db.layer("STD-WALL"), nullptr);
  EXPECT_FALSE(db.block_table()->get_at("InitLayer").is_null());
}

// ATELION_UI_PNG_DIR=DIR keeps the about box's picture there.
TEST_F(FrameCommandTest, TheAboutBoxNamesThePlugInAndItsVersion) {
  // The expected texts stand in the order of the template's controls: name, version, button.
  std::vector<std::string> texts;
  bool shown_once = false;
  user_.on_dialog("关于插件", [&](const ui::DialogShown& shown) {
    shown_once = true;
    for (win::Hwnd child : win::enum_child_windows(shown.hwnd))
      texts.push_back(win::get_window_text(child));
    if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
      // A copy for people to look at, made only when asked for; the test stands without it.
      (void)ui::render_window(shown.hwnd).save_png(std::filesystem::path(keep) / "about.png");
    ui::click_item(shown.hwnd, ui::IDOK);
  });
  ShowAbout(*module_);
  EXPECT_TRUE(shown_once);
  EXPECT_EQ(texts, (std::vector<std::string>{"Acorel", "版本 2013-x64", "确定"}));
}

TEST(TemplateFiles, DrawingsAndTemplatesButNoFoldersOrOtherFiles) {
  cad::testing::TempFolder folder;
  std::filesystem::create_directories(folder / "sub.dwg");
  // The files are created out of order, yet the list is expected sorted. a.dwg and a.DWG together
  // give a single entry, and c.txt gives none.
  for (const char* name : {"b.dwt", "a.dwg", "a.DWG", "c.txt"})
    std::ofstream(folder / name) << "x";
  EXPECT_EQ(ListDrawingFiles(folder.path(), true), (std::vector<std::string>{"a.dwg", "b.dwt"}));
  // A folder named like a drawing counts as a folder only.
  EXPECT_EQ(ListSubfolders(folder.path()), (std::vector<std::string>{"sub.dwg"}));
}

}  // namespace
