/*
 * Exercises the title-block attribute editor from its configuration file to the write into the
 * frames. The table test feeds small ini texts to the reader; the dialog tests write a
 * configuration, put frames in memory and run the real modal dialog with a script acting as its
 * user. Each script runs while do_modal is blocking, so answers to message boxes are registered
 * before the run and the script has to end the dialog itself. What the dialog did is then read
 * from the in-memory frames and the recorded message lines.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "cadplugin/core/base/acorel_resources.h"
#include "cadplugin/core/base/text_helpers.h"
#include "cadplugin/tools/dwg_edit/dlg_dwg_editor.h"
#include "cadplugin/tools/dwg_edit/dwg_edit_config.h"
#include "platform/text/encoding.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"
#include "platform/win/test_desktop.h"

namespace {

namespace ui = platform::ui;
namespace win = platform::win;

// The configuration as a person writes it: code page 936, CRLF.
void WriteConfig(const std::filesystem::path& file, const std::string& utf8_lines) {
  // The text is walked byte by byte, which is sound for UTF-8 because no byte of a multi-byte
  // character equals '\n'.
  std::string crlf;
  for (char c : utf8_lines)
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // Binary mode keeps the runtime from turning each "\r\n" into "\r\r\n". Opening the stream
  // truncates the file, so a test can call this again to replace the configuration.
  std::ofstream(file, std::ios::binary) << platform::text::utf8_to_ansi(crlf).text;
}

TEST(DwgEditConfigTest, Table) {
  win::testing::TestDesktop desktop;
  const std::filesystem::path file = desktop.folder() / kDwgEditConfigName;
  // One ini text with the columns and the error it must give. Both stay empty for an empty value
  // and for a missing section, which are therefore not reported as errors.
  struct Case {
    const char* name;
    const char* ini;
    std::vector<DwgEditColumn> columns;
    const char* error;
  };
  // In ArShow, 2 counts as shown and x as hidden. In the counts case the lists hold 3, 2, 2 and 3
  // entries; the message reports those four numbers and no column is kept.
  const Case cases[] = {
      {"a width of 0 gives 100 and 0 hides",
       "[DwgEdit]\nArName=图号,图名\nArWidth=80,0\nArMark=TH,TM\nArShow=1,0\n",
       {{"图号", 80, "TH", true}, {"图名", 100, "TM", false}},
       ""},
      {"a width that is no number gives 100",
       "[DwgEdit]\nArName=a,b\nArWidth=abc,\nArMark=A,B\nArShow=2,x\n",
       {{"a", 100, "A", true}, {"b", 100, "B", false}},
       ""},
      {"a trailing comma adds an empty entry",
       "[DwgEdit]\nArName=a,\nArWidth=10,20\nArMark=A,\nArShow=1,1\n",
       {{"a", 10, "A", true}, {"", 20, "", true}},
       ""},
      {"counts that differ give the message",
       "[DwgEdit]\nArName=a,b,c\nArWidth=1,2\nArMark=A,B\nArShow=1,1,1\n",
       {},
       "配置发生错误:\r名称：3   宽度：2   标签：2   显示：3"},
      {"an empty value gives an empty grid",
       "[DwgEdit]\nArName=a\nArWidth=1\nArMark=A\nArShow=\n",
       {},
       ""},
      {"no section", "[Setting]\nArName=a\n", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteConfig(file, c.ini);
    DwgEditConfig config = ReadDwgEditConfig(file);
    EXPECT_EQ(config.columns, c.columns);
    EXPECT_EQ(config.error, c.error);
  }
  // Empty pieces are kept at the start, in the middle and at the end: four commas give five
  // pieces. The trailing-comma case above depends on this.
  EXPECT_EQ(SplitString(",a,,b,", ","), (std::vector<std::string>{"", "a", "", "b", ""}));
}

// Frames in memory, written as the host would write them.
class FramesInMemory : public DwgEditFrames {
 public:
  std::vector<Attributes> frames;
  int writes = 0;
  std::vector<Attributes> ReadFrames() override { return frames; }
  // Only tags that a frame already has are offered to text_for, so a write can change a text but
  // never adds an attribute. A tag for which text_for gives no value keeps its text.
  void WriteFrames(const TextFor& text_for) override {
    ++writes;
    for (std::size_t i = 0; i < frames.size(); ++i)
      for (auto& [tag, text] : frames[i])
        if (auto value = text_for(static_cast<int>(i), tag))
          text = *value;
  }
};

class DlgDwgEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The boxes' caption is the plug-in's string, registered at its start-up.
    RegisterAcorelResources();
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected " << what; });
    // The handler reads script_ when the dialog appears, not when it is registered, so each Run
    // can supply another script.
    user_.on_dialog(IDD_DWG_EDITOR, [this](const ui::DialogShown& shown) {
      script_(*dynamic_cast<CDlgDwgEditor*>(ui::Dialog::from_hwnd(shown.hwnd)));
    });
    // The fourth column's tag is lower-case and never matches; TM is mapped twice, the later
    // (hidden) column wins.
    WriteConfig(config_,
                "[DwgEdit]\nArName=图号,图名,比例,备注,图名2\nArWidth=80,160,0,60,90\n"
                "ArMark=TH,TM,BL,bz,TM\nArShow=1,1,1,1,0\n");
    // The frames cover three shapes: all four tags, one without BL and BZ, and one with no
    // attributes at all.
    frames_.frames = {{{"TH", "A-01"}, {"TM", "平面"}, {"BL", "1:100"}, {"BZ", "x"}},
                      {{"TH", "A-02"}, {"TM", "立面"}},
                      {}};
  }
  // Runs the dialog with `script` as the person in front of it.
  int Run(std::function<void(CDlgDwgEditor&)> script) {
    // The script must be in place before do_modal, which returns only after the script has ended
    // the dialog.
    script_ = std::move(script);
    CDlgDwgEditor dialog(config_, frames_);
    return dialog.do_modal();
  }
  std::string Cell(CDlgDwgEditor& d, int row, int column) {
    return d.grid().row(row)->item(column)->text();
  }

  // The order of these members matters: config_ is built from desktop_, and scoped_ holds the
  // address of user_, so scoped_ must be created after user_ and destroyed before it.
  win::testing::TestDesktop desktop_;
  std::filesystem::path config_ = desktop_.folder() / kDwgEditConfigName;
  ui::ScriptedUser user_;
  ui::ScopedUser scoped_{&user_};
  FramesInMemory frames_;
  std::function<void(CDlgDwgEditor&)> script_;
};

TEST_F(DlgDwgEditorTest, ColumnsRowsCopyDownAndYesWritesEveryMappedAttribute) {
  user_.answer("确定要将所有更改内容更新到图纸中吗？", ui::IDYES);
  int result = Run([&](CDlgDwgEditor& d) {
    EXPECT_EQ(d.text(), "图幅属性管理");
    ASSERT_EQ(d.grid().column_count(), 5);
    // The configured width of this column is 0, which the reader turns into 100.
    EXPECT_EQ(d.grid().column(2).width_px, 100);
    EXPECT_TRUE(d.grid().column(4).hidden);
    for (int c = 0; c < 5; ++c) {
      SCOPED_TRACE(c);
      EXPECT_EQ(d.grid().column(c).header_align, ui::GridAlign::kCenter);
      EXPECT_EQ(d.grid().column(c).align, ui::GridAlign::kLeft);
    }
    ASSERT_EQ(d.grid().row_count(), 3);  // a frame without attributes has a row too
    EXPECT_EQ(Cell(d, 0, 0), "A-01");
    EXPECT_EQ(Cell(d, 0, 1), "");  // TM went to the later column
    EXPECT_EQ(Cell(d, 0, 4), "平面");
    EXPECT_EQ(Cell(d, 0, 3), "");  // "bz" never matches "BZ"
    EXPECT_EQ(d.grid().rect(), d.item(IDC_DWG_EDITOR_PLACEHOLDER)->rect());
    // The scale of the first frame down the column; then a number typed into frame 2.
    d.grid().select(d.grid().row(0), 2);
    ui::click_item(d.hwnd(), IDC_DWG_EDITOR_COPY_DOWN);
    // Row 2 belongs to the frame without attributes. Its cell is filled all the same, but the
    // frame has no BL tag to receive the text.
    EXPECT_EQ(Cell(d, 2, 2), "1:100");
    d.grid().select(d.grid().row(1), 0);
    ui::press_key(d.grid().hwnd(), ui::VK_F2);
    ui::type_text(d.grid().hwnd(), "B-02");
    // Enter ends the edit, so the typed number is in the cell before OK is clicked.
    ui::press_key(d.grid().hwnd(), ui::VK_RETURN);
    ASSERT_TRUE(ui::save_window_png(d.hwnd(), desktop_.folder() / "dwg_editor.png").ok());
    if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
      // Only a copy for whoever asked for the pictures: no check reads it.
      (void)ui::save_window_png(d.hwnd(), std::filesystem::path(keep) / "dwg_editor.png");
    ui::click_item(d.hwnd(), ui::IDOK);
  });
  EXPECT_EQ(result, ui::IDOK);
  EXPECT_EQ(frames_.writes, 1);
  // Every mapped attribute is rewritten (the hidden column too); BZ has no column.
  EXPECT_EQ(frames_.frames[0], (DwgEditFrames::Attributes{
                                   {"TH", "A-01"}, {"TM", "平面"}, {"BL", "1:100"}, {"BZ", "x"}}));
  // The scale was copied into this row as well, yet no BL appears here, because the frame had
  // none.
  EXPECT_EQ(frames_.frames[1], (DwgEditFrames::Attributes{{"TH", "B-02"}, {"TM", "立面"}}));
}

TEST_F(DlgDwgEditorTest, NoKeepsTheDialogOpenAndCloseWritesNothing) {
  user_.answer("确定要将所有更改内容更新到图纸中吗？", ui::IDNO);
  int result = Run([&](CDlgDwgEditor& d) {
    ui::click_item(d.hwnd(), ui::IDOK);
    // The refusal leaves the dialog running, so the script still needs a second click to end it.
    EXPECT_FALSE(d.ended());
    ui::click_item(d.hwnd(), ui::IDCANCEL);
  });
  EXPECT_EQ(result, ui::IDCANCEL);
  EXPECT_EQ(frames_.writes, 0);
  // A single line proves that cancelling asked no question of its own.
  EXPECT_EQ(user_.message_lines(),
            (std::vector<std::string>{
                "图纸批量处理工具|确定要将所有更改内容更新到图纸中吗？|0x24|IDNO"}));
}

TEST_F(DlgDwgEditorTest, WithoutFramesSavingSaysSoAndABadConfigurationShowsItsCounts) {
  // The frames stay cleared for both runs; the second run differs only in its configuration.
  frames_.frames.clear();
  user_.answer("无图幅信息，无法保存！", ui::IDOK);
  Run([&](CDlgDwgEditor& d) {
    ui::click_item(d.hwnd(), ui::IDOK);
    EXPECT_FALSE(d.ended());
    d.end_dialog(ui::IDCANCEL);
  });
  WriteConfig(config_, "[DwgEdit]\nArName=a,b,c\nArWidth=1,2\nArMark=A,B\nArShow=1,1,1\n");
  user_.answer("配置发生错误:\r名称：3   宽度：2   标签：2   显示：3", ui::IDOK);
  Run([&](CDlgDwgEditor& d) {
    EXPECT_EQ(d.grid().column_count(), 0);
    d.end_dialog(ui::IDCANCEL);
  });
  // The lines of both runs add up in the same user, hence two entries.
  auto lines = user_.message_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "图纸批量处理工具|无图幅信息，无法保存！|0x40|IDOK");
}

}  // namespace
