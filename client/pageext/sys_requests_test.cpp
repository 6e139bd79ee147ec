// The system extension's requests without a browser: what each stores in the application
// object and hands to the main window.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/app/atelion_app.h"
#include "client/app/main_window_codes.h"
#include "client/pageext/sys_handler_test.h"
#include "client/pageext/sys_moudle.h"
#include "common/encoding/text_encoding.h"
#include "platform/shell/shell.h"
#include "platform/text/encoding.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"

namespace pageext {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace web = platform::web;
namespace win = platform::win;
using web::Value;

// Adds to the shared handler fixture an existing folder named work and a builder for the viewer's
// argument list. The tests call a request by its page name, then compare what landed in app_ with
// the codes and local files that were recorded on the way.
class SysRequestsTest : public testing::SysHandlerTest {
 protected:
  // The base goes first, so that what it prepares is there before the folder is made. The folder
  // is only created on disk: a test that wants it as the session's work folder must store it there
  // itself, and one test relies on its absence.
  void SetUp() override {
    SysHandlerTest::SetUp();
    work_ = desktop_.folder() / "work";
    fs::create_directories(work_);
  }
  // The eight arguments in the order ViewDwgViewer reads them: type, file name, address, FTP text,
  // then the two folder parts at 5 and 6 and the time at 7. The handler does not read the one at
  // 4.
  std::vector<Value> Viewer(const std::string& name, const std::string& url,
                            const std::string& time) {
    return {Value::integer(3), S(name),   S(url),          S("ftp|21|u|p"),
            S("bucket"),       S("图纸"), S("/项目/一层"), S(time)};
  }

  fs::path work_;
};

// The text is changed in place and then cut at its first dot, so ".5" is cut at position 0 and
// leaves nothing. Single digits are not padded: "2016/5/2" only changes its separators.
TEST(NormaliseModifyTimeTest, TheViewersTimeLosesItsTAndFractionAndTakesDashes) {
  struct Case {
    const char* given;
    const char* stored;
  };
  const Case cases[] = {
      {"2016-05-12T10:20:30.123", "2016-05-12 10:20:30"},
      {"2016/05/12 10:20:30", "2016-05-12 10:20:30"},
      {"2016/5/2", "2016-5-2"},
      {"", ""},
      {".5", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NormaliseModifyTime(c.given), c.stored) << c.given;
}

TEST_F(SysRequestsTest, TheViewerTakesItsLocalCopyFromTheWorkFolder) {
  // With a work folder in the session, the local path is built from it, the two folder arguments
  // and the file name.
  app_.UpdateSession([&](SessionValues& session) { session.m_strWorkFolder = work_.string(); });
  ASSERT_TRUE(Call("viewDwgViewer", Viewer("a.dwg", "http://f/a.dwg", "2016-05-12T10:20:30.5")));
  EXPECT_EQ(app_.m_nViewFileType, 3);
  EXPECT_EQ(app_.m_strRequestTitle, "a.dwg");
  EXPECT_EQ(app_.m_strRequestUrl, "http://f/a.dwg");
  EXPECT_EQ(app_.m_strFtpInfo, "ftp|21|u|p");
  EXPECT_EQ(app_.m_strViewerModifyTime, "2016-05-12 10:20:30");
  EXPECT_EQ(app_.m_strViewerLocalFile, (work_ / "图纸/项目/一层/a.dwg").string());
  // An empty time is stored as it is. The two page names share one handler and differ here only in
  // the code that is sent.
  ASSERT_TRUE(Call("markDwgViewer", Viewer("b.dwg", "http://f/b.dwg", "")));
  EXPECT_EQ(app_.m_strViewerModifyTime, "");
  EXPECT_EQ(Codes(), (std::vector<int>{CLCMD_OPEN_DWG_VIEWER, CLCMD_MARK_DWG_VIEWER}));

  // A name Windows could not hold (one that would lead out of the folder) gets no copy.
  for (const char* name : {"..\\x", "../x", "..", "a/b.dwg", "a\"b.dwg", "a:b.dwg"}) {
    // The call still succeeds and the viewer opens from the address. For a refused name the
    // handler never asks for the folder, and an empty folder clears the time along with the path.
    ASSERT_TRUE(Call("viewDwgViewer", Viewer(name, "http://f/x", "2016/05/12")));
    EXPECT_EQ(local_files_.back(), "") << name;
    EXPECT_EQ(app_.m_strViewerModifyTime, "") << name;
  }
  // openDwgViewer after a view leaves neither the copy nor the time.
  ASSERT_TRUE(Call("viewDwgViewer", Viewer("a.dwg", "http://f/a.dwg", "2016/05/12")));
  // The view just before leaves a path and a time in app_, so the empty values below show that
  // this request cleared them and that they were not merely unset.
  ASSERT_TRUE(Call("openDwgViewer", {Value::integer(1), S("c.dwg"), S("http://f/c.dwg"), S("")}));
  EXPECT_EQ(app_.m_strViewerLocalFile, "");
  EXPECT_EQ(app_.m_strViewerModifyTime, "");
  EXPECT_EQ(app_.m_strRequestTitle, "c.dwg");
  EXPECT_EQ(Codes().back(), CLCMD_OPEN_DWG_VIEWER);
  ASSERT_TRUE(Call("openFileViewer", {S("2"), S("d.pdf"), S("http://f/d.pdf"), S("i")}));
  EXPECT_EQ(app_.m_nViewFileType, 0);  // a text read as a number
  EXPECT_EQ(Codes().back(), CLCMD_OPEN_FILE_VIEWER);
}

TEST_F(SysRequestsTest, AViewerWithoutAFolderOrAnAddressSendsNothingOrNoLocalCopy) {
  // No work folder: the user is asked to set one (No), and the viewer opens from the address.
  user_.answer("尚未设定工作文件夹，是否现在设定？", ui::IDNO);
  // Answering No leaves the folder empty, which takes the same branch as a refused name: address
  // kept, no copy, no time.
  ASSERT_TRUE(Call("viewDwgViewer", Viewer("a.dwg", "http://f/a.dwg", "2016/05/12")));
  EXPECT_EQ(local_files_, (std::vector<std::string>{""}));
  EXPECT_EQ(app_.m_strViewerModifyTime, "");
  user_.answer("文件路径不能为空！", ui::IDOK);
  // One answer for each of the two calls with an empty address, as each shows its own box.
  user_.answer("文件路径不能为空！", ui::IDOK);
  Value retval;
  EXPECT_FALSE(Call("viewDwgViewer", Viewer("b.dwg", "", "2016/05/12"), &retval));
  EXPECT_FALSE(Call("markDwgViewer", Viewer("b.dwg", "", "")));
  EXPECT_TRUE(retval.is_undefined());
  // The title arrives through the message that only stores, so app_ changes although no code
  // follows. The single code counted next comes from the first call, with its address.
  EXPECT_EQ(app_.m_strRequestTitle, "b.dwg");  // stored before the test
  EXPECT_EQ(Codes().size(), 1u);
  // The work folder question once and the empty address box twice.
  EXPECT_EQ(user_.message_lines().size(), 3u);
}

TEST_F(SysRequestsTest, OpenBrowserHandsOnlyWebAddressesToTheShell) {
  for (const char* address : {"http://a.example/x", "HTTPS://b.example/"})
    ASSERT_TRUE(Call("openBrowser", {S(address)}));
  for (const char* address : {"file:///usr/bin/xterm", "/usr/bin/xterm", "calc.exe", "http://",
                              "javascript:alert(1)", ""})
    ASSERT_TRUE(Call("openBrowser", {S(address)}));
  ASSERT_TRUE(Call("openBrowser", {Value::integer(5)}));
  const auto opens = shell_.opens();
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_EQ(opens[0], (platform::shell::ShellOpen{"open", "http://a.example/x", "", "", 1}));
  EXPECT_EQ(opens[1].file, "HTTPS://b.example/");
}

// The name is what follows the last "/", so "/docs/..\x" is judged as "..\x" and "/docs/" as an
// empty name. The last case has a good name but no folder, and is refused as well.
TEST_F(SysRequestsTest, FtpDownloadsGoIntoTheFolderUnderANameWindowsCouldHold) {
  struct Case {
    const char* folder;  // nullptr: the work folder
    const char* remote;
    const char* target;  // "" for none sent: the argument box instead
  };
  const Case cases[] = {
      {nullptr, "/docs/a.dwg", "a.dwg"}, {nullptr, "b.dwg", "b.dwg"},
      {nullptr, "/docs/..\\x", ""},      {nullptr, "/docs/..", ""},
      {nullptr, "/docs/", ""},           {nullptr, "..\\..\\x", ""},
      {nullptr, "/docs/a\".dwg", ""},    {nullptr, "/docs/a|b.dwg", ""},
      {"", "/docs/a.dwg", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remote);
    const std::string folder = c.folder ? c.folder : work_.string();
    // The codes pile up over the cases, so each one compares the growth and not the total.
    const size_t before = Codes().size();
    if (*c.target == '\0') {
      // The box lists the folder and the remote file as given, each after a carriage return. The
      // scripted text must match this layout.
      user_.answer("FTPDownFile参数信息:\r\r" + folder + "\r" + c.remote, ui::IDOK);
      EXPECT_FALSE(Call("FTPDownFile", {S(folder), S(c.remote)}));
      EXPECT_EQ(Codes().size(), before);
      continue;
    }
    ASSERT_TRUE(Call("FTPDownFile", {S(folder), S(c.remote)}));
    ASSERT_EQ(Codes().size(), before + 1);
    EXPECT_EQ(Codes().back(), CLCMD_FTP_DOWNLOAD);
    EXPECT_EQ(local_files_.back(), (work_ / c.target).string());
    EXPECT_EQ(app_.m_strFtpRemoteFile, c.remote);
  }
}

TEST_F(SysRequestsTest, FolderChoiceFtpInfoAndArchiveImportStoreWhatThePageGave) {
  user_.answer_folder(kSelectFolderTitle, work_.string());
  Value chosen;
  ASSERT_TRUE(Call("SelLocalPath", {Value::integer(1)}, &chosen));
  EXPECT_EQ(chosen.as_string(), work_.string());
  {
    // A second user stands in for this block only. Here chosen still holds the earlier path, so
    // the empty string proves that a cancelled choice overwrites the result with a string and does
    // not leave it alone.
    ui::ScriptedUser cancelling;
    ui::ScopedUser installed(&cancelling);
    cancelling.answer_folder(kSelectFolderTitle, std::nullopt);
    ASSERT_TRUE(Call("SelLocalPath", {}, &chosen));
    EXPECT_TRUE(chosen.is_string());
    EXPECT_EQ(chosen.as_string(), "");
  }

  // Code page 936 bytes in base64, with a stray character the decoding skips.
  const std::string info = "ftp.example|21|用户|pw";
  std::string encoded = Base64Encode(platform::text::utf8_to_ansi(info).text);
  encoded.insert(4, "*");
  ASSERT_TRUE(Call("SelFTPInfo", {S(encoded)}));
  EXPECT_EQ(app_.m_strFtpInfo, info);
  // The decoding is skipped for an empty text, but the store is not: the previous information is
  // replaced.
  ASSERT_TRUE(Call("SelFTPInfo", {S("")}));
  EXPECT_EQ(app_.m_strFtpInfo, "");

  struct Case {
    Value dir;
    int stored;
  };
  // Reading stops at the first character that is no digit, so "12ab" gives 12, and no leading
  // digit gives 0. A number value gives 0 too, because the handler reads this argument as text.
  const Case cases[] = {{S("12ab"), 12}, {S("ab"), 0}, {S(""), 0}, {Value::integer(7), 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Call("ImportArcFiles", {S("cmd"), c.dir, S("u1"), S("op")}));
    EXPECT_EQ(app_.m_nCurDirId, c.stored);
  }
  EXPECT_EQ(app_.m_strArcConnCmd, "cmd");
  EXPECT_EQ(app_.m_strArcUserCode, "u1");
  EXPECT_EQ(app_.m_strArcOpParam, "op");
  EXPECT_EQ(Codes(), std::vector<int>(std::size(cases), CLCMD_IMPORT_ARC));
}

TEST_F(SysRequestsTest, PageWindowsTabsAndTheDesignWindowGoToTheMainWindow) {
  ASSERT_TRUE(Call("openIE", {S("http://p/x"), S("标题"), Value::integer(1), Value::integer(800),
                              Value::integer(600)}));
  EXPECT_EQ(app_.m_strRequestUrl, "http://p/x");
  EXPECT_EQ(app_.m_strRequestTitle, "标题");
  EXPECT_EQ(app_.m_nWindowShowType, 1);
  EXPECT_EQ(app_.m_nWindowWidth, 800);
  EXPECT_EQ(app_.m_nWindowHeight, 600);
  ASSERT_TRUE(Call("openTabView", {S("http://p/tab")}));
  ASSERT_TRUE(Call("openDesign", {S("")}));
  ASSERT_TRUE(Call("openApp", {S("")}));
  ASSERT_TRUE(Call("openDesign", {S("设计 A")}));
  EXPECT_EQ(app_.m_strRequestTitle, "设计 A");
  // Four calls went before with something to do or nothing: the empty title and the empty program
  // name return early and leave no code between the tab and the design window.
  EXPECT_EQ(Codes(), (std::vector<int>{CLCMD_OPEN_IE, CLCMD_OPEN_TAB, CLCMD_OPEN_DESIGN}));
  EXPECT_EQ(received_.back().lparam, kDesignTitleFromRequest);
  EXPECT_TRUE(shell_.opens().empty());
  // A path goes to the shell as written.
  ASSERT_TRUE(Call("openApp", {S("http://p/app")}));
  EXPECT_EQ(shell_.opens().size(), 1u);
}

}  // namespace
}  // namespace pageext
