// The local copies' functions on real folders: renames (the old extension kept, never
// over another file), the inverted read-only flag (told when it cannot be set), copy and
// cut onto the desktop's clipboard (told when it is held elsewhere) and the paste that
// moves only when asked, the delete into the recycle folder after the shell's question,
// the folder shown, and names that would leave the folder.
#include <gtest/gtest.h>

#include "client/app/atelion_app.h"
#include "client/download/testing/progress_fixture.h"
#include "client/fileext/file_v8_handler.h"
#include "client/fileext/handler_support.h"
#include "client/sysutil/system_utils.h"
#include "client/transfer/testing/transfer_fixture.h"
#include "platform/fs/attributes.h"
#include "platform/fs/recycle.h"
#include "platform/shell/shell.h"
#include "platform/text/format.h"
#include "platform/win/clipboard.h"
#include "testkit/frozen_folder.h"

namespace fileext {
namespace {

namespace stdfs = std::filesystem;
namespace ui = platform::ui;
namespace web = platform::web;
namespace win = platform::win;

// The bucket name is also the path segment that Folder() puts under the work folder, so the two
// must change together.
constexpr const char* kServerInfo = R"({"FileBucketCHName":"项目库","FTPType":1})";

web::Value S(const std::string& text) {
  return web::Value::string(text);
}

// Drives the handler by function name, as a page would, on real files below the fixture's desktop
// folder. The handler and the helpers share TheApp(), so what one call leaves there is seen by the
// next.
class FileLocalTest : public download::testing::CProgressTest {
 public:
  // The work folder has to be set before the first Folder() call, which reads it back from the
  // session.
  void SetUp() override {
    CProgressTest::SetUp();
    TheApp().UpdateSession([&](SessionValues& session) {
      session.m_strWorkFolder = (m_desktop.folder() / "work").string();
    });
    stdfs::create_directories(Folder("图纸"));
  }
  // Clears what the tests leave in the shared app object: list entries, the work folder and the
  // last paste's filter.
  void TearDown() override {
    TheApp().m_MonitoredFiles.ClearMonitoredFiles();
    TheApp().UpdateSession([](SessionValues& session) { session.m_strWorkFolder.clear(); });
    TheApp().m_strAllowFiles->clear();
  }
  // An empty display gives the bucket folder itself, which is where "../" leads from 图纸.
  static std::string Folder(const std::string& display) {
    return (stdfs::path(TheApp().Session().m_strWorkFolder) / "项目库" / display).string();
  }
  // The text goes into the JSON unescaped, so a display with a quote or a backslash would break
  // the argument.
  static std::string Dir(const std::string& display) {
    return R"({"DisplayPath":")" + display + R"("})";
  }
  static std::string File(const std::string& display, const std::string& name) {
    return R"({"DisplayPath":")" + display + R"(","FileName":")" + name + R"("})";
  }
  // Creates missing folders too, so it also works right after a test has removed the whole tree.
  std::string Make(const std::string& display, const std::string& name,
                   const std::string& bytes = "bytes") {
    const std::string path = JoinPath(Folder(display), name);
    stdfs::create_directories(Folder(display));
    nsFTP::testing::WriteFileBytes(path, bytes);
    return path;
  }
  // The entry is keyed by the path relative to the work area, the same key the handlers use to
  // remove it; under another key Monitored() would prove nothing.
  void Monitor(const std::string& path) {
    auto entry = std::make_unique<OSSFileInfo>();
    entry->m_strLocalPath = path;
    entry->m_strWatchPath = RelativePathOf(TheApp(), path);
    TheApp().m_MonitoredFiles.AddMonitoredFile(std::move(entry));
  }
  bool Monitored(const std::string& path) {
    CMonitoredFileService::LockedList monitored(TheApp().m_MonitoredFiles);
    return monitored->Find(RelativePathOf(TheApp(), path)) != nullptr;
  }
  // The answer is reset first, so a function that sets none reads as "" and not as the previous
  // call's answer. The returned bool is separate from that answer.
  bool Call(const std::string& name, const std::vector<web::Value>& arguments) {
    std::string exception;
    m_retval = web::Value();
    return m_handler.execute(name, arguments, &m_retval, &exception, {});
  }
  // Opens the clipboard itself, so it must not be called while a test still holds it. A clipboard
  // without a file list gives an empty vector.
  static std::vector<std::string> ClipboardFiles() {
    auto clipboard = win::Clipboard::open(win::kNoWindow);
    EXPECT_TRUE(clipboard.ok());
    std::vector<std::string> files;
    if (auto drop = clipboard.value().get_data(win::CF_HDROP))
      files = win::drag_query_files(*drop).value_or({});
    (void)clipboard.value().close();  // nothing was written: a failed close loses nothing
    return files;
  }

  FileV8Handler m_handler{TheApp()};
  web::Value m_retval;
};

// Only the last extension is carried over: "a.tar.gz" renamed to "b" takes ".gz" and becomes
// "b.gz". A new name that has a dot is used as given.
TEST_F(FileLocalTest, RenamesKeepTheOldExtensionAndNeverReplaceAFile) {
  const std::string argumentBox = "获取[FileRename]参数错误";
  const std::string takenBox =
      platform::text::format(kRenameTargetExistsFormat, "taken.dwg", "plan.dwg");
  struct Case {
    const char* from;
    const char* to;
    const char* result;  // the page's answer
    // Null when the rename must not happen; the old file is then expected to stay.
    const char* becomes;
    const std::string* box;  // the start of the box the user is shown, if any
  } cases[] = {
      {"plan.dwg", "plan2", "true", "plan2.dwg", nullptr},
      {"plan.dwg", "plan2.dxf", "true", "plan2.dxf", nullptr},
      {"README", "NOTES", "true", "NOTES", nullptr},
      {"a.tar.gz", "b", "true", "b.gz", nullptr},
      {"plan.dwg", "taken", "false", nullptr, &takenBox},  // taken.dwg is there
      {"plan.dwg", "../up", "false", nullptr, &argumentBox},
      {"plan.dwg", "", "false", nullptr, &argumentBox},
      {"../plan.dwg", "x", "false", nullptr, &argumentBox},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    // Without a fresh folder, a file renamed in one case could block the next: two cases start
    // from plan.dwg and have different targets beside it.
    stdfs::remove_all(Folder("图纸"));
    Make("图纸", "taken.dwg", "other");
    // The bad name is only sent to the handler. The file itself is made as plan.dwg inside the
    // folder, so the check that it still exists means something.
    const std::string from =
        std::string(c.from) == "../plan.dwg" ? std::string("plan.dwg") : c.from;
    const std::string old = Make("图纸", from);
    Monitor(old);
    // The box texts add up over the cases, so each case compares with the count before its own
    // call.
    const size_t boxes = BoxTexts().size();
    if (c.box != nullptr)
      m_user.answer_containing(*c.box, ui::IDOK);
    Call("FileRename", {S(kServerInfo), S(File("图纸", c.from)), S(c.to)});
    EXPECT_EQ(m_retval.as_string(), c.result);
    ASSERT_EQ(BoxTexts().size(), boxes + (c.box != nullptr ? 1 : 0));
    if (c.box != nullptr)
      EXPECT_EQ(BoxTexts().back().find(*c.box), 0u) << BoxTexts().back();
    if (c.becomes != nullptr) {
      EXPECT_FALSE(FileExists(old));
      EXPECT_EQ(nsFTP::testing::ReadFileBytes(JoinPath(Folder("图纸"), c.becomes)), "bytes");
      // Checked only for renames that succeed. The handler drops the entry before it moves the
      // file, so a taken target loses its entry too, while a refused name returns before the list
      // is touched.
      EXPECT_FALSE(Monitored(old));
    } else {
      EXPECT_TRUE(FileExists(old));
    }
    // Holds for each case: the "other" bytes would be gone if a rename had replaced the file.
    EXPECT_EQ(nsFTP::testing::ReadFileBytes(JoinPath(Folder("图纸"), "taken.dwg")), "other");
    // "../up" already contains a dot, so no ".dwg" would be added, and an unchecked rename would
    // land here as plain "up".
    EXPECT_FALSE(FileExists(JoinPath(Folder(""), "up")));
  }
  // A file that is not there is no failure.
  EXPECT_TRUE(Call("FileRename", {S(kServerInfo), S(File("图纸", "gone.dwg")), S("x")}));
  EXPECT_EQ(m_retval.as_string(), "true");
}

TEST_F(FileLocalTest, ARenameInAFolderThatTakesNoChangeIsTold) {
  const std::string old = Make("图纸", "plan.dwg");
  const std::string box =
      platform::text::format(kFolderNotWritableFormat, Folder("图纸").c_str(), "plan.dwg");
  m_user.answer(box, ui::IDOK);
  {
    // The inner block ends the freeze before the remaining checks and the fixture's cleanup.
    testkit::FrozenFolder frozen(Folder("图纸"));
    // Some users, such as root on POSIX systems, may write in spite of the folder's permissions;
    // the rename would then succeed.
    if (!frozen.writes_refused())
      GTEST_SKIP() << "no folder here refuses this user's writes";
    Call("FileRename", {S(kServerInfo), S(File("图纸", "plan.dwg")), S("plan2")});
    EXPECT_EQ(m_retval.as_string(), "false");
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{box});
  EXPECT_TRUE(FileExists(old));
}

TEST_F(FileLocalTest, TheReadOnlyFlagIsInvertedAndTakesTheCopyOffTheList) {
  const std::string path = Make("图纸", "plan.dwg");
  // The order matters: flag 0 leaves the copy read-only, so flag 1 has to clear the attribute and
  // not just find it clear.
  for (int flag : {0, 1}) {
    SCOPED_TRACE(flag);
    // Added again in each round, because the call before has taken the entry off.
    Monitor(path);
    EXPECT_TRUE(Call("SetFileReadOrWrite",
                     {S(kServerInfo), S(File("图纸", "plan.dwg")), web::Value::integer(flag)}));
    EXPECT_EQ(platform::fs::is_read_only(path), flag == 0);
    EXPECT_FALSE(Monitored(path));
  }
  EXPECT_TRUE(Call("SetFileReadOrWrite",
                   {S(kServerInfo), S(File("图纸", "gone.dwg")), web::Value::integer(0)}));
  // A name that would leave the folder is refused, and the user is told.
  m_user.answer_containing("获取[OpenFile]参数错误", ui::IDOK);
  EXPECT_FALSE(Call("SetFileReadOrWrite",
                    {S(kServerInfo), S(File("图纸", "../plan.dwg")), web::Value::integer(0)}));
  // The one box is the refused name's; neither the two flag changes nor the missing file showed
  // any.
  EXPECT_EQ(BoxTexts().size(), 1u);

  // A folder in the copy's place takes no read-only attribute: the user is told.
  const std::string folder = JoinPath(Folder("图纸"), "folder.dwg");
  stdfs::create_directories(folder);
  const std::string box = platform::text::format(kSetAttributeFailedFormat, folder.c_str());
  m_user.answer(box, ui::IDOK);
  // The call still answers true: the handler does not pass on that the attribute could not be set.
  EXPECT_TRUE(Call("SetFileReadOrWrite",
                   {S(kServerInfo), S(File("图纸", "folder.dwg")), web::Value::integer(0)}));
  EXPECT_EQ(BoxTexts().back(), box);
}

TEST_F(FileLocalTest, AFileOutsideTheFolderIsNeverChangedThroughALinkedCopy) {
  const std::string outside = (m_desktop.folder() / "outside.dwg").string();
  nsFTP::testing::WriteFileBytes(outside, "outside");
  stdfs::create_directories(Folder("图纸"));
  const std::string link = JoinPath(Folder("图纸"), "plan.dwg");
  stdfs::create_symlink(outside, link);

  // Neither flag changes the mode of the file the link leads to; the user is told.
  const std::string box = platform::text::format(kLinkedCopyFormat, link.c_str());
  // Each mode is the opposite of what its flag asks for: 0 would make a writable file read-only, 1
  // would make a read-only file writable. Following the link would therefore show as a changed
  // mode.
  for (auto [flag, mode] : {std::pair{0, stdfs::perms(0644)}, std::pair{1, stdfs::perms(0444)}}) {
    SCOPED_TRACE(flag);
    stdfs::permissions(outside, mode);
    m_user.answer(box, ui::IDOK);
    EXPECT_FALSE(Call("SetFileReadOrWrite",
                      {S(kServerInfo), S(File("图纸", "plan.dwg")), web::Value::integer(flag)}));
    EXPECT_EQ(stdfs::status(outside).permissions(), mode);
  }
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{box, box}));
  stdfs::permissions(outside, stdfs::perms(0644));

  // A rename renames the link, a delete takes the link: what it leads to stays.
  EXPECT_TRUE(Call("FileRename", {S(kServerInfo), S(File("图纸", "plan.dwg")), S("plan2")}));
  EXPECT_EQ(m_retval.as_string(), "true");
  const std::string renamed = JoinPath(Folder("图纸"), "plan2.dwg");
  EXPECT_TRUE(stdfs::is_symlink(renamed));
  m_user.answer("确实要把“plan2.dwg”放入回收站吗？", ui::IDYES);
  EXPECT_TRUE(Call("DeleteFile", {S(kServerInfo), S(Dir("图纸")), S("plan2.dwg")}));
  // symlink_status looks at the link itself; a plain exists() would follow it and also report a
  // dangling link as gone.
  EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(renamed)));
  EXPECT_EQ(nsFTP::testing::ReadFileBytes(outside), "outside");
  EXPECT_EQ(stdfs::status(outside).permissions(), stdfs::perms(0644));
}

// Whether files move is decided at the paste: PasteFile passes three arguments and so never cuts,
// and PasteFileEx cuts only when its fourth is true.
TEST_F(FileLocalTest, CutAndCopyAreAlikeAndOnlyIsCutMoves) {
  const std::string allow = R"({"AllowFiles":"*.dwg;*.pdf"})";
  struct Case {
    const char* put;
    const char* paste;
    bool cut;
    bool moved;
  } cases[] = {
      {"CopyFile", "PasteFile", false, false},
      {"CutFile", "PasteFile", false, false},
      {"CutFile", "PasteFileEx", true, true},
      {"CopyFile", "PasteFileEx", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.put) + " " + c.paste);
    // Clears source and target together, since files pasted in an earlier round would satisfy the
    // checks below.
    stdfs::remove_all(Folder(""));
    const std::string a = Make("图纸", "a.dwg", "A");
    const std::string b = Make("图纸", "b.pdf", "B");
    const std::string skipped = Make("图纸", "c.txt", "C");
    EXPECT_TRUE(Call(c.put, {S(kServerInfo), S(Dir("图纸")), S("a.dwg|b.pdf|c.txt")}));
    // All three names go on the clipboard, c.txt included; the filter is applied only by the
    // paste.
    EXPECT_EQ(ClipboardFiles(), (std::vector<std::string>{a, b, skipped}));
    std::vector<web::Value> paste = {S(kServerInfo), S(Dir("目标")), S(allow)};
    if (std::string(c.paste) == "PasteFileEx")
      paste.push_back(web::Value::boolean(c.cut));
    EXPECT_TRUE(Call(c.paste, paste));
    // PasteFile sets no answer for the page, so the reset value reads as "".
    EXPECT_EQ(m_retval.as_string(), std::string(c.paste) == "PasteFileEx" ? "true" : "");
    EXPECT_EQ(nsFTP::testing::ReadFileBytes(JoinPath(Folder("目标"), "a.dwg")), "A");
    EXPECT_EQ(nsFTP::testing::ReadFileBytes(JoinPath(Folder("目标"), "b.pdf")), "B");
    EXPECT_FALSE(FileExists(JoinPath(Folder("目标"), "c.txt")));
    EXPECT_EQ(FileExists(a), !c.moved);
    EXPECT_EQ(TheApp().m_strAllowFiles, "*.dwg;*.pdf");
  }
  // Nothing on the clipboard passes the filter.
  m_user.answer(kPasteFailedText, ui::IDOK);
  // The clipboard still holds the last round's .dwg, .pdf and .txt files, none of which matches
  // "*.xls".
  EXPECT_FALSE(Call("PasteFileEx", {S(kServerInfo), S(Dir("目标")), S(R"({"AllowFiles":"*.xls"})"),
                                    web::Value::boolean(false)}));
  EXPECT_EQ(m_retval.as_string(), "false");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kPasteFailedText});
}

TEST_F(FileLocalTest, TheClipboardHoldsFilesOnlyAfterACopy) {
  {
    auto clipboard = win::Clipboard::open(win::kNoWindow);
    ASSERT_TRUE(clipboard.ok());
    clipboard.value().empty();
    // "text" in UTF-16 is four units and a terminating zero, 5 x 2 = 10 bytes. The length is given
    // because the string would otherwise end at the first zero byte.
    clipboard.value().set_data(win::CF_UNICODETEXT, std::string("t\0e\0x\0t\0\0\0", 10));
    ASSERT_TRUE(clipboard.value().close().ok());
  }
  EXPECT_TRUE(Call("CheckHasCopyFile", {}));
  EXPECT_EQ(m_retval.as_string(), "false");
  Make("图纸", "a.dwg");
  EXPECT_TRUE(Call("CopyFile", {S(kServerInfo), S(Dir("图纸")), S("a.dwg")}));
  EXPECT_TRUE(Call("CheckHasCopyFile", {}));
  EXPECT_EQ(m_retval.as_string(), "true");
  EXPECT_TRUE(BoxTexts().empty());

  // A clipboard held elsewhere keeps what it has, and the user is told.
  Make("图纸", "b.dwg");
  {
    auto held = win::Clipboard::open(win::kNoWindow);
    ASSERT_TRUE(held.ok());
    m_user.answer(kCopyFailedText, ui::IDOK);
    // The call answers true although nothing was copied; the box alone tells of the failure.
    EXPECT_TRUE(Call("CopyFile", {S(kServerInfo), S(Dir("图纸")), S("b.dwg")}));
    // Must be closed before ClipboardFiles() below opens the clipboard again.
    ASSERT_TRUE(held.value().close().ok());
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kCopyFailedText});
  EXPECT_EQ(ClipboardFiles(), std::vector<std::string>{JoinPath(Folder("图纸"), "a.dwg")});
}

TEST_F(FileLocalTest, DeleteGoesToTheRecycleFolderAfterTheQuestion) {
  const std::string a = Make("图纸", "a.dwg");
  const std::string b = Make("图纸", "b.dwg");
  Monitor(a);
  m_user.answer("确实要把“a.dwg”放入回收站吗？", ui::IDNO);
  // Declining is no failure: the handler answers true whatever the question's outcome and only
  // skips the page's refresh callback.
  EXPECT_TRUE(Call("DeleteFile", {S(kServerInfo), S(Dir("图纸")), S("a.dwg")}));
  EXPECT_TRUE(FileExists(a));
  m_user.answer("确实要把这 2 项放入回收站吗？", ui::IDYES);
  EXPECT_TRUE(Call("DeleteFile", {S(kServerInfo), S(Dir("图纸")), S("a.dwg|b.dwg")}));
  EXPECT_FALSE(FileExists(a));
  EXPECT_FALSE(FileExists(b));
  EXPECT_EQ(download::testing::FolderNames(platform::fs::recycle_folder()).size(), 3u)
      << "two files and the list";
  // Unlike the rename and the read-only flag, the delete handler never calls RemoveMonitoredFile.
  EXPECT_TRUE(Monitored(a)) << "the list is not changed";
}

TEST_F(FileLocalTest, NamesOutsideTheFolderAreRefusedAndTheFolderIsShown) {
  // Lies in the bucket folder, exactly where "../outside.dwg" leads from 图纸.
  const std::string outside = Make("", "outside.dwg");
  Make("图纸", "a.dwg");
  // A name of the list or a display path that could lead out of the folder: the call
  // changes nothing and the user is told with the argument box.
  const std::string allow = R"({"AllowFiles":"*.dwg"})";
  struct Case {
    const char* function;
    const char* display;
    // Null for LocationFolder, which is called with two arguments.
    const char* third;
  } cases[] = {
      {"CopyFile", "图纸", "a.dwg|../outside.dwg"},
      {"CutFile", "图纸", "a.dwg|../outside.dwg"},
      {"DeleteFile", "图纸", "a.dwg|../outside.dwg"},
      {"DeleteFile", "图纸", "a.dwg|..\\outside.dwg"},
      {"CopyFile", "../..", "a.dwg"},
      {"DeleteFile", "图纸/../..", "outside.dwg"},
      {"PasteFile", "../../外面", allow.c_str()},
      {"LocationFolder", "../../外面", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + c.display);
    std::vector<web::Value> arguments = {S(kServerInfo), S(Dir(c.display))};
    if (c.third != nullptr)
      arguments.push_back(S(c.third));
    const size_t boxes = BoxTexts().size();
    m_user.answer_containing(std::string("获取[") + c.function + "]参数错误", ui::IDOK);
    // One bad name refuses the whole call: a.dwg comes first and is valid, but all names are
    // checked before anything is copied or deleted.
    EXPECT_FALSE(Call(c.function, arguments));
    EXPECT_EQ(BoxTexts().size(), boxes + 1);
  }
  EXPECT_TRUE(ClipboardFiles().empty());
  EXPECT_TRUE(FileExists(outside));
  // "../../外面" climbs from the bucket folder past "work", so an unchecked path would have made the
  // folder here.
  EXPECT_FALSE(FolderExists((m_desktop.folder() / "外面").string()));

  // Has to exist before the call whose opening it records.
  platform::shell::ShellRecorder recorder;
  // Neither level of this folder exists yet; the handler creates both before showing it.
  EXPECT_TRUE(Call("LocationFolder", {S(kServerInfo), S(Dir("新建/子目录"))}));
  ASSERT_EQ(recorder.opens().size(), 1u);
  EXPECT_EQ(recorder.opens()[0].file, Folder("新建/子目录"));
  EXPECT_TRUE(FolderExists(Folder("新建/子目录")));
}

}  // namespace
}  // namespace fileext
