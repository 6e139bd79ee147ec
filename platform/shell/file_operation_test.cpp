/*
 * Runs sh_file_operation on real files in a temporary folder, while a scripted user answers the
 * boxes in place of a person. Each test compares the returned code with what is left on disk, and
 * most also count the boxes shown. Tests that loop over cases install a user of their own in each
 * round, so that answers and message counts start afresh.
 */
#include "platform/shell/file_operation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs/attributes.h"
#include "platform/fs/file.h"
#include "platform/fs/recycle.h"
#include "platform/fs/test_folder.h"
#include "platform/fs/win_error.h"
#include "platform/ui/users/scripted_user.h"

namespace platform::shell {
namespace {

namespace stdfs = std::filesystem;
using fs::read_test_file;
using fs::write_test_file;

class FileOperationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Whatever the scripted user reports as unexpected becomes a test failure instead of passing
    // unnoticed.
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    // Sources are written to "a" and targets to "b", so equal file names do not meet by accident.
    stdfs::create_directories(folder_ / "a");
    stdfs::create_directories(folder_ / "b");
  }
  std::string P(const std::string& name) const { return (folder_ / name).string(); }

  fs::TestFolder folder_;
  ui::ScriptedUser user_;
  // Declared after user_ because it takes its address; members are destroyed in reverse order, so
  // it goes before the user it points to.
  ui::ScopedUser installed_{&user_};
};

TEST_F(FileOperationTest, DeleteAsksThenMovesToTheRecycleFolderOrLeavesTheFiles) {
  struct Case {
    const char* name;
    int answer;
    bool gone;
  };
  const Case cases[] = {{"yes", ui::IDYES, true}, {"no", ui::IDNO, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written again in each round, since the "yes" round takes both files away.
    write_test_file(P("a/one.dwg"), "1");
    write_test_file(P("a/two.dwg"), "2");
    ui::ScriptedUser user;
    user.answer("确实要把这 2 项放入回收站吗？", c.answer);
    ui::ScopedUser installed(&user);
    // The target list is empty although FOF_MULTIDESTFILES is set: a delete reads neither.
    FileOperationResult r = sh_file_operation({ui::kNoWindow,
                                               FO_DELETE,
                                               {P("a/one.dwg"), P("a/two.dwg")},
                                               {},
                                               FOF_ALLOWUNDO | FOF_MULTIDESTFILES});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.aborted, !c.gone);
    EXPECT_EQ(stdfs::exists(P("a/one.dwg")), !c.gone);
    EXPECT_EQ(stdfs::exists(fs::recycle_folder() / "one.dwg"), c.gone);
    ASSERT_EQ(user.message_lines().size(), 1u);
    // rfind with position 0 tests for a prefix, so the recorded line must begin with the caption
    // for several items.
    EXPECT_EQ(user.message_lines()[0].rfind("删除多个项目|", 0), 0u) << user.message_lines()[0];
    // The "no" round expects no one.dwg in the recycle folder, so the one from the "yes" round
    // must go first.
    stdfs::remove_all(fs::recycle_folder());
  }
}

TEST_F(FileOperationTest, AFileHeldWithoutDeleteSharingStaysAndTheFailureIsShown) {
  write_test_file(P("a/held.dwg"), "held");
  // The open handle shares reading but not deleting, which is what makes the recycling fail. It
  // has to stay open across the call.
  Result<fs::File> held = fs::open_file(P("a/held.dwg"), fs::GENERIC_READ, fs::FILE_SHARE_READ,
                                        fs::Disposition::kOpenExisting);
  ASSERT_TRUE(held.ok());
  user_.answer("确实要把“held.dwg”放入回收站吗？", ui::IDYES);
  user_.answer_containing("无法删除“held.dwg”", ui::IDOK);
  FileOperationResult r =
      sh_file_operation({ui::kNoWindow, FO_DELETE, {P("a/held.dwg")}, {}, FOF_ALLOWUNDO});
  EXPECT_EQ(r.code, fs::ERROR_SHARING_VIOLATION);
  EXPECT_EQ(read_test_file(P("a/held.dwg")), "held");
  // One line for the question and one for the failure box.
  EXPECT_EQ(user_.message_lines().size(), 2u);
}

TEST_F(FileOperationTest, ReplaceQuestionYesReplacesNoSkipsCancelStopsTheRest) {
  struct Case {
    const char* name;
    ui::Uint func;
    int answer;
    const char* first;  // b/x.dwg afterwards
    bool secondCopied;  // b/y.dwg made
    bool aborted;
    bool sourceKept;  // a/x.dwg still there
  };
  // In each row x.dwg meets an existing target and y.dwg does not. After No, x.dwg is skipped,
  // y.dwg is still transferred and aborted is true; after Cancel, y.dwg is never reached. Only
  // "move yes" takes the source x.dwg away.
  const Case cases[] = {
      {"copy yes", FO_COPY, ui::IDYES, "new", true, false, true},
      {"copy no", FO_COPY, ui::IDNO, "old", true, true, true},
      {"copy cancel", FO_COPY, ui::IDCANCEL, "old", false, true, true},
      {"move yes", FO_MOVE, ui::IDYES, "new", true, false, false},
      {"move no", FO_MOVE, ui::IDNO, "old", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A y.dwg left by an earlier round would bring a second question and would make secondCopied
    // true even after Cancel.
    stdfs::remove_all(folder_ / "b");
    stdfs::create_directories(folder_ / "b");
    // The sources are written anew because a move takes them out of "a".
    write_test_file(P("a/x.dwg"), "new");
    write_test_file(P("a/y.dwg"), "y");
    write_test_file(P("b/x.dwg"), "old");
    ui::ScriptedUser user;
    user.answer("此文件夹已包含一个名为“x.dwg”的文件。\n\n是否要用此文件替换现有文件？", c.answer);
    ui::ScopedUser installed(&user);
    FileOperationResult r = sh_file_operation({ui::kNoWindow,
                                               c.func,
                                               {P("a/x.dwg"), P("a/y.dwg")},
                                               {P("b/x.dwg"), P("b/y.dwg")},
                                               FOF_MULTIDESTFILES});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.aborted, c.aborted);
    EXPECT_EQ(read_test_file(P("b/x.dwg")), c.first);
    EXPECT_EQ(stdfs::exists(P("b/y.dwg")), c.secondCopied);
    EXPECT_EQ(stdfs::exists(P("a/x.dwg")), c.sourceKept);
    // Only x.dwg brings a question, so one message shows that y.dwg went to its new place without
    // a box.
    EXPECT_EQ(user.message_lines().size(), 1u);
  }
}

TEST_F(FileOperationTest, AFailedReplacementKeepsTheTargetAndTheSource) {
  for (ui::Uint func : {FO_COPY, FO_MOVE}) {
    SCOPED_TRACE(func);
    write_test_file(P("a/x.dwg"), "new");
    write_test_file(P("b/x.dwg"), "old");
    // The read-only target makes the replacement fail after the person has already said Yes.
    ASSERT_TRUE(fs::set_read_only(P("b/x.dwg"), true).ok());
    ui::ScriptedUser user;
    user.answer_containing("是否要用此文件替换现有文件", ui::IDYES);
    // The copy and move failure texts differ in their verb, so the script matches the part they
    // share: the quoted name followed by a colon. The replace question has the name without that
    // colon and does not match.
    user.answer_containing("“x.dwg”：", ui::IDOK);
    ui::ScopedUser installed(&user);
    FileOperationResult r = sh_file_operation(
        {ui::kNoWindow, func, {P("a/x.dwg")}, {P("b/x.dwg")}, FOF_MULTIDESTFILES});
    EXPECT_EQ(r.code, fs::ERROR_ACCESS_DENIED);
    EXPECT_EQ(read_test_file(P("b/x.dwg")), "old");
    // This matters most for the move, which may delete its source only after a whole copy is in
    // place.
    EXPECT_EQ(read_test_file(P("a/x.dwg")), "new");
    EXPECT_EQ(user.message_lines().size(), 2u);
    // Made writable again so that the next round can write "old" to it.
    ASSERT_TRUE(fs::set_read_only(P("b/x.dwg"), false).ok());
    std::vector<std::string> left;
    for (const auto& e : stdfs::directory_iterator(folder_ / "b"))
      left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"x.dwg"});  // no temporary file stays
  }
}

TEST_F(FileOperationTest, AMissingSourceFailsWithItsCode) {
  // The failure box is the only answer scripted, since the source is checked before the replace
  // question could come.
  user_.answer_containing("无法复制“gone.dwg”", ui::IDOK);
  FileOperationResult r = sh_file_operation(
      {ui::kNoWindow, FO_COPY, {P("a/gone.dwg")}, {P("b/gone.dwg")}, FOF_MULTIDESTFILES});
  EXPECT_EQ(r.code, fs::ERROR_FILE_NOT_FOUND);
  // A failure is told by its code alone; aborted is kept for the person's own No or Cancel.
  EXPECT_FALSE(r.aborted);
}

}  // namespace
}  // namespace platform::shell
