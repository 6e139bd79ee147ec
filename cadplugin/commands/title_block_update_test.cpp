// The title-block update on an in-process host: the rules of the attributes, the list
// of drawings with a read-only one, and the dialog, answered by a scripted user.
#include "cadplugin/commands/title_block_update.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "cadplugin/commands/dlg_tq_info_edit.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/testing/core_test_fixture.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/test_support.h"
#include "platform/fs/test_folder.h"
#include "platform/profile/profile.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"

namespace cad = platform::cad;
namespace ui = platform::ui;

namespace {

using Texts = std::map<std::string, std::string>;

// Supplies two drawings made by a script and a project whose labels name the attribute tags to
// fill. Tests that call the update functions directly use these labels; those that go through
// UpdateTitleBlocks write the project file first, because that command loads it.
class TitleBlockTest : public acorel::testing::CoreHostFixture {
 protected:
  void SetUp() override {
    CoreHostFixture::SetUp();
    first_ = work_ / "a.dxf";
    second_ = work_ / "b.dxf";
    const cad::testing::ScriptRun made = cad::testing::run_python_script(
        ATELION_SOURCE_DIR "/cadplugin/commands/testdata/make_title_drawings.py",
        {first_.string(), second_.string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    CProjectInfo& labels = module_->projectInfo;
    labels.T0_BlockName = "TK";
    labels.LBPMName = "XMMC1";
    labels.LBPMName2 = "XMMC2";
    // The code rule looks for the tag inside this label, not for equality, so the drawings' tag
    // CODE is matched by XMCODE.
    labels.LBPMCode = "XMCODE";
    labels.LBConstructionUnit = "JSDW1";
    labels.LBConstructionUnit2 = "JSDW2";
  }

  // The texts of the first reference of `block` in a saved drawing.
  static Texts Saved(const std::filesystem::path& file, const std::string& block) {
    // Reads the file into a database of its own, so it sees what is on disk and not the changes of
    // a drawing still open in the host. The check is an EXPECT because an ASSERT cannot be used in
    // a function that returns a value.
    cad::Database db;
    EXPECT_TRUE(db.read_dxf_file(file).ok());
    return Frame(db, block);
  }
  // Compares the whole block name and stops at the first match. Without a match the map is empty,
  // and a later at() throws.
  static Texts Frame(const cad::Database& db, const std::string& block) {
    Texts texts;
    for (cad::ObjectId id : db.model_space()->live_entities()) {
      auto* reference = db.object_as<cad::BlockReference>(id);
      if (reference == nullptr || reference->block_name() != block)
        continue;
      for (cad::Attribute* attribute : reference->attributes())
        texts[attribute->tag()] = attribute->text_string();
      break;
    }
    return texts;
  }

  // The user comes before scoped_, which keeps its address and has to be destroyed first.
  ui::ScriptedUser user_;
  ui::ScopedUser scoped_{&user_};
  std::filesystem::path first_, second_;
};

TEST_F(TitleBlockTest, TheRulesOfTheAttributes) {
  // Each case lists name, code, unit and then the three write flags in that order. In the first,
  // "一期\r\n二期" splits at the CR and the LF is skipped. In the second, the text ends with the CR,
  // so nothing follows it and XMMC2 becomes empty, not left at "old". In the third, "x" and "y"
  // must not appear, as their flags are off. NOTE matches no label and stays "old" throughout.
  struct Case {
    const char* what;
    CTitleBlockValues values;
    Texts frame;
  } cases[] = {
      {"everything, two lines each",
       {"一期\r\n二期", "P-7", "甲方\r\n乙方", true, true, true},
       {{"XMMC1", "一期"},
        {"XMMC2", "二期"},
        {"CODE", "P-7"},
        {"JSDW1", "甲方"},
        {"JSDW2", "乙方"},
        {"NOTE", "old"}}},
      {"one-line unit clears its second line; a CR at the end gives an empty one",
       {"一期\r", "", "甲方", true, false, true},
       {{"XMMC1", "一期"},
        {"XMMC2", ""},
        {"CODE", "old"},
        {"JSDW1", "甲方"},
        {"JSDW2", ""},
        {"NOTE", "old"}}},
      {"only the code",
       {"x", "P-8", "y", false, true, false},
       {{"XMMC1", "old"},
        {"XMMC2", "old"},
        {"CODE", "P-8"},
        {"JSDW1", "old"},
        {"JSDW2", "old"},
        {"NOTE", "old"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Read again for each case, so every one starts from the "old" texts.
    cad::Database db;
    ASSERT_TRUE(db.read_dxf_file(first_).ok());
    UpdateTitleBlocksInDrawing(db, module_->projectInfo, c.values);
    EXPECT_EQ(Frame(db, "TK_A3"), c.frame);
    // Has the tag XMMC1 as well, but its block name lacks "TK", so the block name alone decides.
    EXPECT_EQ(Frame(db, "OTHER"), (Texts{{"XMMC1", "old"}})) << "no title frame";
  }
}

TEST_F(TitleBlockTest, ADrawingThatCannotBeSavedStaysOpenWithItsChangesAndIsToldInABox) {
  // Without the write permission the drawing can still be opened and updated, but saving it fails.
  std::filesystem::permissions(second_, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  // The drawing the person has in front.
  const auto front = work_ / "front.dxf";
  // The update makes each listed drawing current in turn; this one shows that the window in front
  // beforehand is brought back when another stays open.
  cad::testing::make_drawing(front);
  ASSERT_TRUE(host_->documents().open(front).ok());
  const CTitleBlockValues values{"新名", "P-9", "单位", true, true, true};
  // One path for each outcome: the first is saved, none.dxf cannot be opened, and the second
  // cannot be saved. The list has to go on after the middle failure.
  UpdateTitleBlocksOfFiles(
      *module_, {first_.string(), (work_ / "none.dxf").string(), second_.string()}, values);
  EXPECT_EQ(Saved(first_, "TK_A3").at("XMMC1"), "新名");
  // The file keeps the old text; the new one is only in the open document, checked further down.
  EXPECT_EQ(Saved(second_, "TK_A3").at("XMMC1"), "old");
  ASSERT_NE(host_->documents().active(), nullptr);
  EXPECT_EQ(host_->documents().active()->file_name(), front) << "the one left open stays behind";
  // Being in front is not enough: the current document has to follow, since later commands work on
  // that one.
  EXPECT_EQ(host_->documents().current(), host_->documents().active());
  const std::string& said = host_->transcript();
  EXPECT_NE(said.find("\n==信息：更新[" + first_.string() + "]完成\n"), std::string::npos);
  EXPECT_NE(said.find("\n打开文件[" + (work_ / "none.dxf").string() + "]失败\n"),
            std::string::npos);
  EXPECT_NE(said.find("\n==错误：保存[" + second_.string() + "]失败\n"), std::string::npos);
  EXPECT_EQ(said.find("\n==信息：更新[" + second_.string() + "]完成\n"), std::string::npos);
  EXPECT_EQ(host_->documents().find(first_), nullptr) << "saved and closed";
  cad::Document* kept = host_->documents().find(second_);
  ASSERT_NE(kept, nullptr) << "not saved: still open";
  // The flag has to survive the failed save, as it marks the changes that are not yet on disk.
  EXPECT_TRUE(kept->is_modified());
  EXPECT_EQ(Frame(kept->database(), "TK_A3").at("XMMC1"), "新名");
  // The failure box comes first, then the completion box for the one drawing saved. The drawing
  // that could not be opened is told in the transcript and gets no box.
  ASSERT_EQ(user_.message_lines().size(), 2u);
  EXPECT_NE(user_.message_lines()[0].find("保存失败"), std::string::npos);
  EXPECT_NE(user_.message_lines()[0].find(second_.string() + "："), std::string::npos);
  EXPECT_NE(user_.message_lines()[1].find("更新图签完成！"), std::string::npos);

  // Left open, the drawing is the user's now: updated again, not saved, and no
  // completion is told for it.
  UpdateTitleBlocksOfFiles(*module_, {second_.string()}, values);
  // Exactly one more box: second_ was open before this call, so it is not saved and the count of
  // updated drawings stays 0.
  ASSERT_EQ(user_.message_lines().size(), 3u);
  EXPECT_NE(user_.message_lines()[2].find("图纸保持打开，尚未保存"), std::string::npos);
  EXPECT_NE(host_->documents().find(second_), nullptr);
}

TEST_F(TitleBlockTest, TheDialogStartsWithTheProjectAndCancelChangesNothing) {
  // Written as the client writes them.
  const std::filesystem::path info = GetAppDataFolder() / "CurPrjInfo.ini";
  const std::filesystem::path list = GetAppDataFolder() / "TmpCmdData.ini";
  std::filesystem::create_directories(info.parent_path());
  // LoadCurPrjInfo takes the project from this file, so the name the dialog shows has to come from
  // here.
  for (const auto& [key, value] : std::map<std::string, std::string>{
           {"T0_BlockName", "TK"}, {"PMName", "旧名"}, {"LBPMName", "XMMC1"}}) {
    ASSERT_TRUE(platform::profile::write_string(info, "PrjInfo", key, value).ok());
  }
  // The count must not be 0, or the command ends with an error before the dialog appears.
  ASSERT_TRUE(platform::profile::write_string(list, "CmdData", "FileCount", "1").ok());
  ASSERT_TRUE(platform::profile::write_string(list, "CmdData", "LF1", first_.string()).ok());
  std::string shownName;
  user_.on_dialog(IDD_TQ_INFO_EDIT, [&](const ui::DialogShown& shown) {
    shownName = ui::Dialog::from_hwnd(shown.hwnd)->item_text(IDC_TQ_NAME);
    // Cancel leaves before any drawing is opened, so the file keeps "old" and no box is shown.
    ui::click_item(shown.hwnd, ui::IDCANCEL);
  });
  UpdateTitleBlocks(*module_);
  EXPECT_EQ(shownName, "旧名");
  EXPECT_EQ(Saved(first_, "TK_A3").at("XMMC1"), "old");
  EXPECT_TRUE(user_.message_lines().empty());
}

// The list as the client writes it, and the dialog confirmed with its defaults.
class TitleBlockListTest : public TitleBlockTest {
 protected:
  // Writes the project and the given list keys, then prepares the user: the name item is switched
  // on and the dialog confirmed. Call it before UpdateTitleBlocks, which reads the files and opens
  // the dialog.
  void WriteList(const std::map<std::string, std::string>& keys) {
    const std::filesystem::path info = GetAppDataFolder() / "CurPrjInfo.ini";
    ASSERT_TRUE(platform::profile::write_string(info, "PrjInfo", "T0_BlockName", "TK").ok());
    ASSERT_TRUE(platform::profile::write_string(info, "PrjInfo", "LBPMName", "XMMC1").ok());
    ASSERT_TRUE(platform::profile::write_string(info, "PrjInfo", "PMName", "新名").ok());
    for (const auto& [key, value] : keys)
      ASSERT_TRUE(platform::profile::write_string(GetAppDataFolder() / "TmpCmdData.ini", "CmdData",
                                                  key, value)
                      .ok());
    // Answers the box for a confirmation with no item chosen, should it appear.
    user_.answer("请至少选中一个更新项！", ui::IDOK);
    user_.on_dialog(IDD_TQ_INFO_EDIT, [](const ui::DialogShown& shown) {
      ui::Dialog* dialog = ui::Dialog::from_hwnd(shown.hwnd);
      // A click toggles the box, so it is clicked only when it is clear; otherwise the click would
      // switch the item off.
      if (platform::win::send_message(dialog->item(IDC_TQ_UPDATE_NAME)->hwnd(), ui::BM_GETCHECK, 0,
                                      0) == 0)
        ui::click_item(shown.hwnd, IDC_TQ_UPDATE_NAME);
      ui::click_item(shown.hwnd, ui::IDOK);
      // If OK was refused the dialog is still running, and Cancel ends it so that the test cannot
      // hang.
      if (!dialog->ended())
        ui::click_item(shown.hwnd, ui::IDCANCEL);
    });
  }
};

TEST_F(TitleBlockListTest, AnEmptyEntryNamesNoDrawingAndTheUntitledOneStaysOpen) {
  platform::Result<cad::Document*> untitled = host_->documents().new_document_without_template();
  ASSERT_TRUE(untitled.ok());
  // LF1 is empty but counted, so the reader has to pass over it and go on to LF2.
  WriteList({{"FileCount", "2"}, {"LF1", ""}, {"LF2", first_.string()}});
  UpdateTitleBlocks(*module_);
  bool open = false;
  // The untitled document has no file name to search by, so it is looked for by its address.
  for (const auto& document : host_->documents().documents())
    open = open || document.get() == untitled.value();
  EXPECT_TRUE(open) << host_->transcript();
  // An empty path that reached the update would have been announced with empty brackets.
  EXPECT_EQ(host_->transcript().find("正在准备更新[]"), std::string::npos);
}

TEST_F(TitleBlockListTest, ADamagedCountIsToldAndReadUpToTheBound) {
  // Only LF1 exists; the numbers after it up to the bound name no drawing and are left out.
  WriteList({{"FileCount", "2000000000"}, {"LF1", first_.string()}});
  UpdateTitleBlocks(*module_);
  // The message carries both the damaged count and the limit applied, 4096.
  EXPECT_NE(host_->transcript().find("FileCount为2000000000，超过上限4096"), std::string::npos)
      << host_->transcript();
}

// ATELION_UI_PNG_DIR=DIR keeps the dialog's picture there.
TEST_F(TitleBlockTest, TheDialogRefusesOkWithoutAnItemAndClearedBoxesLockTheirEdits) {
  CDlgTQInfoEdit dialog;
  dialog.m_strName = "一期\r\n二期";
  dialog.m_strCode = "P-7";
  // Blanks only: the unit item must still be accepted with them.
  dialog.m_strUnit = "   ";
  user_.answer("请至少选中一个更新项！", ui::IDOK);
  platform::fs::ScratchFolder out("tq");
  user_.on_dialog(IDD_TQ_INFO_EDIT, [&](const ui::DialogShown& shown) {
    const ui::Image picture = ui::render_window(shown.hwnd);
    EXPECT_TRUE(picture.save_png(out.path() / "tq_info_edit.png").ok());
    if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
      // A copy for people to look at, made only when asked for; the test stands without it.
      (void)picture.save_png(std::filesystem::path(keep) / "tq_info_edit.png");
    auto* self = ui::Dialog::from_hwnd(shown.hwnd);
    // All three boxes start checked, so one click on each clears them all and leaves nothing to
    // update.
    for (int box : {IDC_TQ_UPDATE_NAME, IDC_TQ_UPDATE_CODE, IDC_TQ_UPDATE_UNIT})
      ui::click_item(shown.hwnd, box);
    ui::click_item(shown.hwnd, ui::IDOK);  // refused
    // Still open after the refused OK, which is what allows the next two clicks to correct the
    // choice.
    EXPECT_FALSE(self->ended());
    ui::click_item(shown.hwnd, IDC_TQ_UPDATE_UNIT);
    ui::click_item(shown.hwnd, ui::IDOK);  // blanks count as a text
  });
  ASSERT_EQ(dialog.do_modal(), ui::IDOK);
  EXPECT_EQ(dialog.m_bUpdateName, 0);
  EXPECT_EQ(dialog.m_strName, "一期\r\n二期") << "kept with its flag cleared";
  // Clicked twice, cleared and then set again, while the name was clicked once and ends at 0.
  EXPECT_EQ(dialog.m_bUpdateUnit, 1);
  // Only the first OK raised the box; the second, with the unit chosen, passed without one.
  EXPECT_EQ(user_.message_lines().size(), 1u);
}

}  // namespace
