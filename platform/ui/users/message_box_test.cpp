/*
 * Checks the message box and common dialog functions from the caller's side, with a ScriptedUser
 * or a DefaultUser installed in place of a person. The scripted tests look at both ends: the value
 * the caller gets and the transcript the user kept. The DefaultUser tests pin which button is
 * taken when nobody answers and what is then written to standard error.
 */
#include "platform/ui/users/message_box.h"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/users/scripted_user.h"

namespace platform::ui {
namespace {

using ::testing::ElementsAre;

TEST(MessageBoxTest, ScriptAnswersByTextAndKeepsTranscriptVerbatim) {
  ScriptedUser user;
  ScopedUser installed(&user);
  // The rules are added in the opposite order to the boxes below, which shows that the text picks
  // the rule and not its place in the script.
  user.answer("尚未设定工作文件夹，是否现在设定？", IDYES);
  user.answer("发现有修改的文件尚未同步到服务器，是否立即同步？", IDNO);
  set_app_caption("Atelion");

  EXPECT_EQ(app_message_box("发现有修改的文件尚未同步到服务器，是否立即同步？",
                            MB_YESNOCANCEL | MB_ICONQUESTION),
            IDNO);
  EXPECT_EQ(app_message_box("尚未设定工作文件夹，是否现在设定？", MB_YESNO | MB_ICONQUESTION),
            IDYES);
  EXPECT_EQ(message_box(7, "确定", "提醒", MB_OK), IDOK);  // not scripted: default, unexpected

  // The type is the hex sum of the flags: MB_YESNOCANCEL (3) with MB_ICONQUESTION (0x20) gives
  // 0x23, and MB_YESNO (4) with the same icon gives 0x24.
  EXPECT_THAT(
      user.message_lines(),
      ElementsAre("Atelion|发现有修改的文件尚未同步到服务器，是否立即同步？|0x23|IDNO",
                  "Atelion|尚未设定工作文件夹，是否现在设定？|0x24|IDYES", "提醒|确定|0x0|IDOK"));
  EXPECT_THAT(user.unexpected(), ElementsAre("message: 提醒: 确定"));
  EXPECT_EQ(user.transcript()[2].owner, 7u);
}

TEST(MessageBoxTest, UnexpectedBoxReachesTheCallback) {
  ScriptedUser user;
  ScopedUser installed(&user);
  std::vector<std::string> reported;
  user.on_unexpected([&](const std::string& what) { reported.push_back(what); });
  // Only a part of the box's text, so this rule matches by search; the box offers Yes, so nothing
  // is reported for it.
  user.answer_containing("无法访问", IDYES);
  EXPECT_EQ(message_box(0, "无法访问[x]服务器", "Atelion", MB_YESNO), IDYES);
  // An answer that is not a button of the box is a script fault, not an answer.
  user.answer("请输入正确的登录网址！", IDYES);
  EXPECT_EQ(message_box(0, "请输入正确的登录网址！", "Atelion", MB_OK), IDOK);
  // The one report is the second box: its rule matched, but Yes is not on an MB_OK box, so it took
  // OK and counted as unexpected.
  EXPECT_EQ(reported.size(), 1u);
}

TEST(MessageBoxTest, DefaultButtonTable) {
  struct Case {
    Uint type;
    int expected;
  };
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON3, IDYES},  // no third button: the first
  };
  // Installed explicitly, because current_user() would otherwise choose the terminal user when the
  // tests are run from a terminal, and the boxes would wait for typing.
  DefaultUser user;
  ScopedUser installed(&user);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(message_box(0, "x", "y", c.type), c.expected);
  }
  EXPECT_FALSE(folder_dialog(0, "选择工作文件夹").has_value());
  // The initial colour must not come back as if it had been chosen.
  EXPECT_FALSE(colour_dialog(0, rgb(1, 2, 3)).has_value());
}

// Nobody sees the boxes: standard error holds each, its text and its answer, and each
// common dialog that was cancelled for nobody.
TEST(MessageBoxTest, WithNobodyThereStandardErrorSaysEveryBoxAndItsAnswer) {
  DefaultUser user;
  ScopedUser installed(&user);
  ::testing::internal::CaptureStderr();
  // Only what they write counts here (their answers are DefaultButtonTable's).
  (void)message_box(0, "无法访问[x]服务器，是否重新设置？", "Atelion", MB_YESNO | MB_ICONQUESTION);
  (void)message_box(0, "删除?", "确认", MB_OKCANCEL | MB_DEFBUTTON2);
  (void)open_file_dialog(0, "打开图纸", "图纸(*.dwg)|*.dwg||");
  (void)save_file_dialog(0, "另存为", "图纸(*.dwg)|*.dwg||", "a.dwg");
  (void)folder_dialog(0, "选择工作文件夹");
  // Compared as one whole string, so the order of the lines counts and an extra line fails the
  // test.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[Atelion] 无法访问[x]服务器，是否重新设置？ => IDYES\n"
            "[确认] 删除? => IDCANCEL\n"
            "[打开图纸] open file dialog, nobody to answer it => IDCANCEL\n"
            "[另存为] save file dialog, nobody to answer it => IDCANCEL\n"
            "[选择工作文件夹] folder dialog, nobody to answer it => IDCANCEL\n");
}

TEST(CommonDialogTest, FilterTextAndFileMustExist) {
  // Names and pattern lists alternate between the bars, and semicolons part the patterns of one
  // filter. The closing double bar must not add a third, empty filter.
  auto filters = parse_filter_text("Revit 软件(*.exe)|*.exe|图纸(*.dwg;*.dxf)|*.dwg;*.dxf||");
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].name, "Revit 软件(*.exe)");
  EXPECT_THAT(filters[1].patterns, ElementsAre("*.dwg", "*.dxf"));

  auto folder = std::filesystem::temp_directory_path() / "ui-dialog-test";
  // Does not fail on a folder left behind by an earlier run that stopped at the ASSERT below.
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "Revit.exe") << "x";
  ScriptedUser user;
  ScopedUser installed(&user);
  user.answer_file("", std::vector<std::string>{(folder / "Revit.exe").string()});
  auto chosen = open_file_dialog(0, "", "Revit 软件(*.exe)|*.exe||");
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, (folder / "Revit.exe").string());

  // From here on this second user answers, so its transcript starts empty.
  ScriptedUser missing;
  ScopedUser again(&missing);
  missing.answer_file("", std::vector<std::string>{(folder / "gone.exe").string()});
  // The rule does match, but gone.exe was never created, and the default flags of
  // open_file_dialog() include OFN_FILEMUSTEXIST, so file_dialog() makes it a cancel.
  EXPECT_FALSE(open_file_dialog(0, "", "Revit 软件(*.exe)|*.exe||").has_value());
  missing.answer_folder("选择工作文件夹", folder.string());
  EXPECT_EQ(folder_dialog(0, "选择工作文件夹").value_or(""), folder.string());
  missing.answer_colour(rgb(81, 81, 81));
  // A cancel would show as 0 here, which differs from the scripted colour.
  EXPECT_EQ(colour_dialog(0, 0).value_or(0), rgb(81, 81, 81));
  // The refused file dialog is still the first entry, because the user records its answer before
  // file_dialog() checks the path.
  EXPECT_EQ(missing.transcript()[0].kind, "open");
  EXPECT_EQ(missing.transcript()[0].text, "Revit 软件(*.exe)|*.exe||");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace platform::ui
