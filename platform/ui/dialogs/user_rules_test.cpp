// The rules file of --user: what it answers and what its transcript says.
#include "platform/ui/dialogs/user_rules.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/fs/test_folder.h"
#include "platform/ui/dialogs/data_exchange.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/grid.h"
#include "platform/ui/users/message_box.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "testkit/file_bytes.h"

namespace ui = platform::ui;

namespace {

// The four rules give one exact match, one match on part of the text, one text with a line break
// and one box left without a rule. The doubled backslash puts the two characters \n into the file;
// the rule then matches a real line break, and the transcript writes it escaped again, so each
// record stays on one line.
TEST(RulesUserTest, BoxesAreAnsweredByTextAndWrittenToTheTranscript) {
  platform::fs::ScratchFolder folder("rules");
  const auto rules = folder.path() / "user.rules";
  std::ofstream(rules) << "# the person\n"
                          "box 保存修改吗？ => IDNO\n"
                          "box-containing 失败 => IDRETRY\n"
                          "box two\\nlines => IDOK\n";
  auto user = ui::RulesUser::load(rules);
  ASSERT_TRUE(user.ok()) << user.error().message;
  // The scope holds a plain pointer while the Result keeps ownership. Being declared after it, the
  // scope is destroyed first.
  ui::ScopedUser scoped(user.value().get());
  EXPECT_EQ(ui::message_box(ui::kNoWindow, "保存修改吗？", "A", ui::MB_YESNOCANCEL), ui::IDNO);
  EXPECT_EQ(ui::message_box(ui::kNoWindow, "写入失败", "A", ui::MB_RETRYCANCEL), ui::IDRETRY);
  EXPECT_EQ(ui::message_box(ui::kNoWindow, "two\nlines", "A", ui::MB_OK), ui::IDOK);
  // No rule fits, so the default button answers. For MB_OKCANCEL without a default flag that is
  // the first button, hence IDOK and the mark "unexpected".
  EXPECT_EQ(ui::message_box(ui::kNoWindow, "nobody said", "A", ui::MB_OKCANCEL), ui::IDOK);
  // The rules have no transcript line, so the path is the rules file's name with ".transcript"
  // added. The file is read while the user still lives, which requires records to be on disk as
  // soon as a box is answered.
  EXPECT_EQ(testkit::ReadFileBytes(rules.string() + ".transcript"),
            "message|A|保存修改吗？|IDNO\n"
            "message|A|写入失败|IDRETRY\n"
            "message|A|two\\nlines|IDOK\n"
            "message|A|nobody said|IDOK|unexpected\n");
}

// A dialog built in code whose values are kept when OK ends it.
class NameDialog final : public ui::Dialog {
 public:
  explicit NameDialog(ui::DialogTemplate dialog) : ui::Dialog(std::move(dialog)) {}
  std::string name;
  int checked = 0;

 protected:
  // The ids here must agree with those in the template and in the rule. The test reads both
  // members after do_modal has returned, so they must be filled from the controls before the
  // window goes.
  void do_data_exchange(ui::DataExchange& dx) override {
    ui::ddx_text(dx, 1001, name);
    ui::ddx_check(dx, 1010, checked);
  }
};

TEST(RulesUserTest, ADialogFoundByItsCaptionIsFilledAndClicked) {
  platform::win::testing::TestDesktop desktop;
  platform::fs::ScratchFolder folder("rules");
  const auto rules = folder.path() / "user.rules";
  // Actions run from left to right. "click 1" presses IDOK and ends the dialog, so it has to stand
  // last, after the text and the check are set.
  std::ofstream(rules) << "dialog 名称 => text 1001 新图纸 | check 1010 1 | click 1\n";
  auto user = ui::RulesUser::load(rules);
  ASSERT_TRUE(user.ok()) << user.error().message;
  ui::ScopedUser scoped(user.value().get());
  ui::DialogTemplate dialog;
  dialog.caption = "名称";
  dialog.rect = {0, 0, 200, 80};
  constexpr ui::Uint kChild = platform::win::WS_CHILD | platform::win::WS_VISIBLE;
  dialog.controls = {{"Edit", "", 1001, kChild, {7, 7, 120, 14}},
                     {"Button", "选中", 1010, kChild | ui::BS_AUTOCHECKBOX, {7, 25, 60, 12}},
                     {"Button", "OK", ui::IDOK, kChild, {7, 50, 50, 14}}};
  NameDialog shown(dialog);
  EXPECT_EQ(shown.do_modal(), ui::IDOK);
  EXPECT_EQ(shown.name, "新图纸");
  EXPECT_EQ(shown.checked, 1);
  // Only the start of the record is compared, which leaves its later fields open.
  EXPECT_NE(testkit::ReadFileBytes(rules.string() + ".transcript").find("dialog|名称|"),
            std::string::npos)
      << testkit::ReadFileBytes(rules.string() + ".transcript");
}

// A modal dialog must end whatever the rules say: one nobody answers is cancelled, and a
// rule that names a control the dialog lacks is an error that cancels it too.
TEST(RulesUserTest, ADialogNoRuleCanAnswerIsCancelledAndTold) {
  platform::win::testing::TestDesktop desktop;
  platform::fs::ScratchFolder folder("rules");
  const auto rules = folder.path() / "user.rules";
  // This rule fits only the second case's caption. That dialog has edits 200 and 201 but no 1001,
  // so the first action already fails and the later "click 1" must not turn the result into IDOK.
  std::ofstream(rules) << "dialog 开始图形比较 => text 1001 /tmp/a.dwg | check 1010 1 | click 1\n";
  auto user = ui::RulesUser::load(rules);
  ASSERT_TRUE(user.ok()) << user.error().message;
  ui::ScopedUser scoped(user.value().get());
  constexpr ui::Uint kChild = platform::win::WS_CHILD | platform::win::WS_VISIBLE;
  struct Case {
    const char* caption;
    std::string transcript;
  } cases[] = {
      {"无人回答", "dialog|无人回答|0|IDCANCEL|unexpected\n"},
      {"开始图形比较",
       "dialog|开始图形比较|0|scripted\n"
       "error|开始图形比较|line 1: text 1001: the dialog has no control 1001|IDCANCEL\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // One user serves both cases and appends to one file, so the file is emptied before each
    // dialog. Otherwise the second comparison would also see the first case's line.
    std::ofstream(rules.string() + ".transcript", std::ios::trunc);
    ui::DialogTemplate dialog;
    dialog.caption = c.caption;
    dialog.rect = {0, 0, 200, 80};
    dialog.controls = {{"Edit", "", 200, kChild, {7, 7, 120, 14}},
                       {"Edit", "", 201, kChild, {7, 25, 120, 14}},
                       {"Button", "OK", ui::IDOK, kChild, {7, 50, 50, 14}},
                       {"Button", "Cancel", ui::IDCANCEL, kChild, {60, 50, 50, 14}}};
    // The template offers both OK and Cancel, so a result of IDCANCEL shows that the dialog was
    // cancelled and not merely closed by its only button.
    ui::Dialog shown(dialog);
    EXPECT_EQ(shown.do_modal(), ui::IDCANCEL);
    EXPECT_EQ(testkit::ReadFileBytes(rules.string() + ".transcript"), c.transcript);
  }
}

// A dialog that does its work and ends itself, a moment after it is shown.
class SelfEndingDialog final : public ui::Dialog {
 public:
  // The mark is set before do_modal shows the dialog. It makes the user leave the dialog running
  // when no rule fits, where an unmarked one would be cancelled at once.
  explicit SelfEndingDialog(ui::DialogTemplate dialog) : ui::Dialog(std::move(dialog)) {
    set_ends_by_itself();
  }

 protected:
  bool on_init_dialog() override {
    // The timer needs the dialog's window, which exists by now but not yet in the constructor. The
    // 200 ms leave time for the user to see the dialog before it ends.
    platform::win::set_timer(hwnd(), 1, 200);
    return ui::Dialog::on_init_dialog();
  }
  // Ending with IDOK lets the test tell this end from a cancellation, which would return IDCANCEL.
  void on_timer(ui::Uint) override { end_dialog(ui::IDOK); }
};

TEST(RulesUserTest, ADialogThatEndsByItselfIsLeftToRunWithoutARule) {
  platform::win::testing::TestDesktop desktop;
  platform::fs::ScratchFolder folder("rules");
  const auto rules = folder.path() / "user.rules";
  std::ofstream(rules) << "box 别的 => IDOK\n";
  auto user = ui::RulesUser::load(rules);
  ASSERT_TRUE(user.ok()) << user.error().message;
  ui::ScopedUser scoped(user.value().get());
  ui::DialogTemplate dialog;
  dialog.caption = "正在下载";
  dialog.rect = {0, 0, 200, 80};
  SelfEndingDialog shown(dialog);
  EXPECT_EQ(shown.do_modal(), ui::IDOK);
  // The answer field is empty and "unexpected" is absent: the dialog was recorded, but nobody had
  // to answer it.
  EXPECT_EQ(testkit::ReadFileBytes(rules.string() + ".transcript"), "dialog|正在下载|0|\n");
}

// A dialog holding a grid of two rows, each with a name and a tick.
class GridDialog final : public ui::Dialog {
 public:
  explicit GridDialog(ui::DialogTemplate dialog) : ui::Dialog(std::move(dialog)) {}
  ui::Grid grid;

 protected:
  // The grid is not in the template; it is made here as control 191 once the dialog has a window.
  // A "cell 191" action can therefore find it only after this method has run.
  bool on_init_dialog() override {
    if (!grid.create_control("GridCtrl", "", platform::win::WS_CHILD | platform::win::WS_VISIBLE,
                             {0, 0, 300, 120}, hwnd(), 191)
             .ok())
      return false;
    grid.insert_column(0, "名称", 100);
    grid.insert_column(1, "选择", 40);
    for (const char* name : {"甲", "乙"}) {
      ui::GridRow* row = grid.add_row(grid.create_row(2));
      row->item(0)->set_text(name);
      // Column 1 gets a check item in place of the plain one, because a cell click toggles only
      // check cells. Both rows start unticked.
      row->replace_item(1, ui::GridItem::make_check(false));
    }
    return true;
  }
};

TEST(RulesUserTest, AGridCellIsClickedByItsShownRowAndColumn) {
  platform::win::testing::TestDesktop desktop;
  platform::fs::ScratchFolder folder("rules");
  const auto rules = folder.path() / "user.rules";
  // Rows and columns count from 0, so "1 1" is the tick of the second row. Row 9 does not exist,
  // but unlike a missing control it does not cancel the dialog: "click 1" is still reached and
  // do_modal returns IDOK.
  std::ofstream(rules) << "dialog 表格 => cell 191 1 1 | cell 191 9 1 | click 1\n";
  auto user = ui::RulesUser::load(rules);
  ASSERT_TRUE(user.ok()) << user.error().message;
  ui::ScopedUser scoped(user.value().get());
  ui::DialogTemplate dialog;
  dialog.caption = "表格";
  dialog.rect = {0, 0, 220, 120};
  dialog.controls = {{"Button",
                      "OK",
                      ui::IDOK,
                      platform::win::WS_CHILD | platform::win::WS_VISIBLE,
                      {160, 100, 50, 14}}};
  GridDialog shown(dialog);
  EXPECT_EQ(shown.do_modal(), ui::IDOK);
  // The second row is ticked and selected; a row beyond the grid's is no click.
  EXPECT_FALSE(shown.grid.row(0)->item(1)->checked());
  EXPECT_TRUE(shown.grid.row(1)->item(1)->checked());
  EXPECT_EQ(shown.grid.selected_row(), shown.grid.row(1));
}

// A dialog that works on by itself: a few timer ticks after it is up, its button 1 reads
// "同步完成"; until then a click of button 2 would be too early.
class WorkingDialog final : public ui::Dialog {
 public:
  explicit WorkingDialog(ui::DialogTemplate dialog) : ui::Dialog(std::move(dialog)) {}
  int ticks = 0;
  // Stays -1 unless button 2 is clicked, so a dialog closed in another way fails the comparison
  // with 5.
  int ticks_when_closed = -1;

 protected:
  bool on_init_dialog() override {
    platform::win::set_timer(hwnd(), 7, 10);
    return ui::Dialog::on_init_dialog();
  }
  void on_timer(ui::Uint id) override {
    // Stopping the timer at the fifth tick freezes the count. However late the click comes,
    // ticks_when_closed is then exactly 5, while a click before the text changed would record a
    // smaller number.
    if (++ticks == 5) {
      platform::win::kill_timer(hwnd(), id);
      set_item_text(ui::IDOK, "同步完成");
    }
  }
  bool on_command(int id, int notice) override {
    if (id == ui::IDCANCEL && notice == ui::BN_CLICKED) {
      // The count is taken before the dialog ends, at the moment of the click.
      ticks_when_closed = ticks;
      end_dialog(ui::IDCANCEL);
      return true;
    }
    return false;
  }
};

TEST(RulesUserTest, AHeldRuleActsOnceTheControlShowsItsTextAndPaintsTheDialog) {
  platform::win::testing::TestDesktop desktop;
  platform::fs::ScratchFolder folder("rules");
  const auto rules = folder.path() / "user.rules";
  // The picture is taken after the wait and before the click, while the window still exists. "%n"
  // is replaced by the number of the picture.
  std::ofstream(rules) << "dialog 上传 => wait 1 同步完成 | picture "
                       << (folder.path() / "run-%n.png").string() << " | click 2\n";
  auto user = ui::RulesUser::load(rules);
  ASSERT_TRUE(user.ok()) << user.error().message;
  ui::ScopedUser scoped(user.value().get());
  ui::DialogTemplate dialog;
  dialog.caption = "上传";
  dialog.rect = {0, 0, 200, 80};
  constexpr ui::Uint kChild = platform::win::WS_CHILD | platform::win::WS_VISIBLE;
  // Button 1 starts with a text other than the awaited one, so the rule really has to hold.
  dialog.controls = {{"Button", "取消同步", ui::IDOK, kChild, {7, 50, 50, 14}},
                     {"Button", "关闭", ui::IDCANCEL, kChild, {67, 50, 50, 14}}};
  // Both runs use the same loaded rule with a new dialog. The second must wait afresh, and the
  // rule's picture count goes on from run-1.png to run-2.png.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    WorkingDialog shown(dialog);
    EXPECT_EQ(shown.do_modal(), ui::IDCANCEL);
    EXPECT_EQ(shown.ticks_when_closed, 5);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / ("run-" + std::to_string(run) + ".png")));
  }
}

TEST(RulesUserTest, ALineThatIsNoRuleIsRefusedWithItsNumber) {
  platform::fs::ScratchFolder folder("rules");
  const auto rules = folder.path() / "user.rules";
  // Each line breaks the grammar at another point: no arrow, an unknown answer, an unknown action,
  // a wait without its text, a picture without a path, an unknown kind, a cell without a column
  // and a column that is no number.
  struct Case {
    const char* line;
  } cases[] = {{"box no arrow"},
               {"box x => MAYBE"},
               {"dialog #5 => press 1"},
               {"dialog x => wait 1"},
               {"dialog x => picture"},
               {"shout x => 1"},
               {"dialog #5 => cell 191 0"},
               {"dialog #5 => cell 191 0 x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::ofstream(rules) << "transcript " << (folder.path() / "t").string() << "\n"
                         << c.line << "\n";
    auto user = ui::RulesUser::load(rules);
    ASSERT_FALSE(user.ok());
    EXPECT_NE(user.error().message.find(":2: no rule"), std::string::npos) << user.error().message;
  }
  // A file that cannot be read is an error, not an empty set of rules.
  EXPECT_FALSE(ui::RulesUser::load(folder.path() / "missing").ok());
}

}  // namespace
