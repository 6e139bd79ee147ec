// The system extension's dispatch, argument counts, getters, looks and login, without a
// browser.
#include "client/pageext/sys_moudle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/app/atelion_app.h"
#include "client/app/main_window_codes.h"
#include "client/pageext/sys_handler_test.h"
#include "common/encoding/text_encoding.h"
#include "platform/profile/profile.h"
#include "platform/shell/shell.h"
#include "platform/text/encoding.h"
#include "platform/ui/users/message_box.h"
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
using testing::Received;
using web::Value;

// The home address is written in mixed case on purpose: the frames that `Call` uses write the host
// in lower case, so the password test also covers the comparison of hosts.
class SysMoudleTest : public testing::SysHandlerTest {
 protected:
  void SetUp() override {
    SysHandlerTest::SetUp();
    app_.UpdateSession(
        [&](SessionValues& session) { session.m_strHomeUrl = "http://Platform.Example:8080/"; });
  }
};

// Checks the script text in pieces and then lets the engine's converter list the native functions
// it declares, which shows both that the text is accepted and in which order the functions stand.
TEST(SysExtensionTextTest, MembersPassTheirParametersToTheNativeFunctionsInTheTextsOrder) {
  const std::string code = SysExtensionCode();
  // `rfind` with position 0 can match only at the start, so this is a starts-with test.
  EXPECT_EQ(code.rfind("var sysMoudle;if (!sysMoudle)  sysMoudle = {};(function() {", 0), 0u);
  EXPECT_EQ(code.substr(code.size() - 5), "})();");
  EXPECT_NE(code.find("  sysMoudle.FTPDownFile = function(localPath, remoteFile) {    native "
                      "function FTPDownFile();    return FTPDownFile(localPath, remoteFile);  };"),
            std::string::npos);
  EXPECT_NE(code.find("  sysMoudle.logoutSys = function() {    native function logoutSys();    "
                      "return logoutSys();  };"),
            std::string::npos);
  std::vector<std::string> natives;
  ASSERT_TRUE(web::convert_extension_code(code, kSysExtensionName, &natives).ok());
  ASSERT_EQ(natives.size(), 23u);
  EXPECT_EQ(natives[4], "viewDwgViewer");
  EXPECT_EQ(natives[6], "openDwgViewer");
  // The globals follow the dispatch order: the three viewers stand otherwise.
  const std::vector<std::string> globals = SysBindingOrder();
  // Equal sizes guard against a function added to one of the two lists and forgotten in the other.
  ASSERT_EQ(globals.size(), 23u);
  EXPECT_EQ(globals[4], "openDwgViewer");
  EXPECT_EQ(globals[5], "viewDwgViewer");
  EXPECT_EQ(globals[7], "openFileViewer");
  EXPECT_EQ(globals.back(), "ImportArcFiles");
}

// Each case gives too few or too many arguments. The box must show what was passed, the call must
// answer false, and nothing may reach the main window or the shell.
TEST_F(SysMoudleTest, AWrongCountShowsTheArgumentBoxAndDoesNothing) {
  struct Case {
    const char* name;
    std::vector<Value> arguments;
    const char* box;
  };
  // In the openIE case the integer 1 has no text, so its place stays empty: after "\rb" comes a
  // bare "\r" and then "\rd". With no arguments, as for setThemeColor, the box ends after the
  // heading.
  const Case cases[] = {
      {"openIE", {S("a"), S("b"), Value::integer(1), S("d")}, "openIE参数信息:\r\ra\rb\r\rd"},
      {"loginSys", {S("{}")}, "loginSys参数信息:\r\r{}"},
      {"setThemeColor", {}, "setThemeColor参数信息:\r"},
      {"openBrowser",
       {S("http://a.example/"), S("x")},
       "openBrowser参数信息:\r\rhttp://a.example/\rx"},
      {"FTPDownFile", {S("/tmp")}, "FTPDownFile参数信息:\r\r/tmp"},
      {"viewDwgViewer", {S("1"), S("a.dwg"), S("u")}, "viewDwgViewer参数信息:\r\r1\ra.dwg\ru"},
  };
  for (const Case& c : cases) {
    // The answer is scripted before the call, since a box nobody scripted is reported as a failure
    // by the fixture.
    user_.answer(c.box, ui::IDOK);
    Value retval;
    EXPECT_FALSE(Call(c.name, c.arguments, &retval)) << c.name;
    EXPECT_TRUE(retval.is_undefined()) << c.name;
  }
  EXPECT_TRUE(received_.empty());
  EXPECT_TRUE(shell_.opens().empty());
  ASSERT_EQ(user_.message_lines().size(), std::size(cases));
  // Captioned with the application's name, one OK button.
  EXPECT_EQ(user_.message_lines()[0].rfind(ui::app_caption() + "|openIE参数信息", 0), 0u);
  // Arguments the page left undefined at the end were not given.
  EXPECT_TRUE(Call("setOnlineUsers", {Value::integer(3), Value::undefined()}));
  // Functions without parameters take any arguments.
  Value chrome;
  EXPECT_TRUE(Call("IsTLChromeApp", {Value::integer(1), Value::integer(2)}, &chrome));
  EXPECT_TRUE(chrome.is_bool() && chrome.as_bool());
  // Differs from the real name in its first letter only. The name is unknown, so the answer is
  // false and no box appears.
  EXPECT_FALSE(Call("isTLChromeApp", {}));
}

// The getters take no parameters, so the argument "ignored" passed in each case must not disturb
// them.
TEST_F(SysMoudleTest, GettersAnswerTheStoredLoginAndThePasswordOnlyToThePlatformsFrames) {
  app_.UpdateSession([&](SessionValues& session) {
    session.m_strLoginName = "张三";
    session.m_strLoginPass = "pw";
  });
  app_.m_strWindowsUser = "zhang";
  app_.UpdateSession([&](SessionValues& session) { session.m_bSavePass = 1; });
  struct Case {
    const char* name;
    const char* frame;
    Value answer;
  };
  // The refused password frames each differ from the home address in one part (host, port or
  // scheme), except about:blank, which has no such address at all. GetLoginName answers a foreign
  // frame too: the origin rule is the password's alone.
  const Case cases[] = {
      {"GetLoginName", "http://other.example/", S("张三")},
      {"GetLoginPass", "http://PLATFORM.example:8080/a", S("pw")},
      {"GetLoginPass", "http://other.example:8080/", S("")},
      {"GetLoginPass", "http://platform.example:9090/", S("")},
      {"GetLoginPass", "https://platform.example:8080/", S("")},
      {"GetLoginPass", "about:blank", S("")},
      {"GetSysVersion", "", S("x64")},
      {"GetIsSavedPass", "", Value::boolean(true)},
      {"GetWindowsUserName", "", S("zhang")},
  };
  for (const Case& c : cases) {
    Value retval;
    EXPECT_TRUE(Call(c.name, {S("ignored")}, &retval, c.frame)) << c.name;
    // Comparing the wire form lets one check cover both the texts and the boolean, kind included.
    EXPECT_EQ(retval.to_wire(), c.answer.to_wire()) << c.name << " " << c.frame;
  }
  // Any stored value but 1 means not saved; 2 shows that the getter does not merely test for
  // non-zero.
  app_.UpdateSession([&](SessionValues& session) { session.m_bSavePass = 2; });
  Value saved;
  EXPECT_TRUE(Call("GetIsSavedPass", {}, &saved));
  EXPECT_FALSE(saved.as_bool());
}

TEST_F(SysMoudleTest, ThemeColoursChangeOnlyWithThreeSixCharacterTexts) {
  Value retval;
  // The third text has five characters. The first two are well formed, yet the title colour must
  // stay 0, because the lengths are checked before anything is sent.
  EXPECT_TRUE(Call("setThemeColor", {S("112233"), S("445566"), S("77889")}, &retval));
  // The integer has six digits but reads as an empty text, so it fails the length check as well.
  EXPECT_TRUE(Call("setThemeColor", {S("112233"), Value::integer(445566), S("778899")}));
  EXPECT_EQ(app_.m_clrTitle, 0u);
  EXPECT_TRUE(received_.empty());
  EXPECT_TRUE(retval.is_undefined());
  EXPECT_TRUE(Call("setThemeColor", {S("112233"), S("445566"), S("778899")}));
  // Red moves to the lowest byte: "112233" is red 11, green 22, blue 33 and is stored as 0x332211.
  EXPECT_EQ(app_.m_clrTitle, 0x332211u);
  EXPECT_EQ(app_.m_clrStatus, 0x665544u);
  EXPECT_EQ(app_.m_clrText, 0x998877u);
  // One code for three calls: the two refused ones posted nothing.
  EXPECT_EQ(received_, (std::vector<Received>{{false, CLCMD_SET_THEME, 0}}));
}

TEST_F(SysMoudleTest, OnlineUsersAreReadAsANumber) {
  EXPECT_TRUE(Call("setOnlineUsers", {Value::integer(12)}));
  EXPECT_EQ(app_.m_nOnlineUsers, 12);
  // The text "7" is not converted to a number. Starting from 12, the 0 proves that the field was
  // written and not just left alone.
  EXPECT_TRUE(Call("setOnlineUsers", {S("7")}));
  EXPECT_EQ(app_.m_nOnlineUsers, 0);
  EXPECT_EQ(received_,
            (std::vector<Received>{{true, ID_ONLINE_COUNT, 0}, {true, ID_ONLINE_COUNT, 0}}));
}

TEST(ReplaceJsonNullsTest, OnlyLiteralNullsOutsideStringsBecomeEmptyTexts) {
  struct Case {
    const char* text;
    const char* replaced;
  };
  // In the fourth case the backslash makes the scan copy the following quote without ending the
  // string, so the null right after it is still inside and stays; the one after the colon is
  // outside and becomes "". The third case keeps "nullus" for the same reason.
  const Case cases[] = {
      {"null", "\"\""},
      {"", ""},
      {R"({"UserCode":null,"LoginName":"nullus"})", R"({"UserCode":"","LoginName":"nullus"})"},
      {R"({"a\"null":null})", R"({"a\"null":""})"},
      {R"([null,null])", R"(["",""])"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplaceJsonNulls(c.text), c.replaced) << c.text;
}

// Sets up a user's folder and versions equal to those in `kAppInfo`, so that a plain login neither
// synchronises the standard files nor meets an update. Tests that want another path change just
// the login texts.
class SysLoginTest : public SysMoudleTest {
 protected:
  void SetUp() override {
    SysMoudleTest::SetUp();
    work_ = desktop_.folder() / "work";
    // The folder carries the login name of `kLoginInfo`, since the login makes the user's work
    // folder from the work path and that name.
    fs::create_directories(work_ / "zhang");
    app_.UpdateSession([&](SessionValues& session) {
      session.m_strWorkPath = work_.string();
      // `LoginSys` synchronises only when the server's number is greater, so 4 against 4 does
      // nothing.
      session.m_nStdDocVersion = 4;
    });
    app_.m_strAppVersion = "1.0.0.1";
  }
  std::string UserIni(const char* section, const char* key) {
    return platform::profile::get_string(app_.UserIniPath(), section, key, "<none>", 1024);
  }

  fs::path work_;
};

// UserCode is null to send it through `ReplaceJsonNulls`, and UserId is a number that the session
// keeps as text, "25".
constexpr const char* kLoginInfo =
    R"({"SessionKey":"S-1","LoginName":"zhang","UserName":"张三","UserId":25,)"
    R"("LoginPass":"secret","UserCode":null,"IsSavedPass":1})";
// The library address already has a query, which lets the first test see how the user's values are
// added to it.
constexpr const char* kAppInfo = R"({"AtelionAppVer":"1.0.0.1","SynStandardDocumentFileVerNum":4,)"
                                 R"("AcorelUrl":"http://platform.example/lib?a=1"})";

// Follows one login through its results in the session, the folder watch, the main window and the
// settings file, then logs out.
TEST_F(SysLoginTest, ALoginStoresTheSessionWatchesTheFolderAndCompletesInTheMainWindow) {
  Value retval;
  ASSERT_TRUE(Call("loginSys", {S(kLoginInfo), S(kAppInfo)}, &retval));
  EXPECT_EQ(retval.as_string(), "ok");
  EXPECT_EQ(app_.Session().m_strSessionKey, "S-1");
  EXPECT_EQ(app_.Session().m_strUserId, "25");
  EXPECT_EQ(app_.Session().m_strUserName, "张三");
  EXPECT_EQ(app_.Session().m_strUserCode, "");
  EXPECT_EQ(app_.Session().m_strLoginPass, "secret");
  // The work path alone was set before the call, so the added "zhang" shows that the login updated
  // the work folder.
  EXPECT_EQ(app_.Session().m_strWorkFolder, (work_ / "zhang").string());
  EXPECT_EQ(app_.m_MonitoredFiles.m_bWatchingWorkFolder, 1);
  EXPECT_EQ(received_, (std::vector<Received>{{true, ID_LOGIN_DONE, 0}}));
  EXPECT_EQ(UserIni("UserInfo", "SessionKey"), "S-1");
  EXPECT_EQ(UserIni("UserInfo", "UserId"), "25");
  EXPECT_EQ(UserIni("UserInfo", "LoginSaved"), "1");
  // The password reaches the file only protected.
  const std::string stored = UserIni("UserInfo", "LoginPWD");
  // Two checks are needed: the first shows that something was stored, the second that it is not
  // the plain password. Either alone would pass for a wrong result.
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(stored.find("secret"), std::string::npos);
  EXPECT_EQ(UserIni("UrlInfo", "DwgLib"),
            "http://platform.example/lib?a=1&UserId=25&SessionKey=S-1");
  // An equal standard-document version was no synchronisation.
  EXPECT_EQ(UserIni("UserInfo", "SSDVer"), "4");

  // The logout has to stop the watch that the login started; its command comes after the login's
  // in the same list.
  ASSERT_TRUE(Call("logoutSys", {}));
  EXPECT_EQ(app_.m_MonitoredFiles.m_bWatchingWorkFolder, 0);
  EXPECT_EQ(received_.back(), (Received{true, ID_LOGOUT, 0}));
}

TEST_F(SysLoginTest, ALoginThatCannotBeKeptIsToldAndCompletesAllTheSame) {
  // A folder in the settings' place takes no key.
  const fs::path settings = app_.UserIniPath();
  // With a folder at the path of the settings file, the write fails while the rest of the login
  // can run.
  fs::create_directories(settings);
  // Matched by the path alone, so the test does not depend on the wording around it.
  user_.answer_containing(settings.string(), ui::IDOK);
  Value retval;
  ASSERT_TRUE(Call("loginSys", {S(kLoginInfo), S(kAppInfo)}, &retval));
  EXPECT_EQ(retval.as_string(), "ok");
  ASSERT_EQ(user_.message_lines().size(), 1u);
  EXPECT_NE(user_.message_lines()[0].find(settings.string()), std::string::npos)
      << user_.message_lines()[0];
  EXPECT_EQ(app_.Session().m_strSessionKey, "S-1");
  // The failed save changes neither the answer "ok" nor the command that completes the login.
  EXPECT_EQ(received_, (std::vector<Received>{{true, ID_LOGIN_DONE, 0}}));
}

// A value the settings file cannot hold (a line break in the session key) is told in the
// user's words; the login goes on.
TEST_F(SysLoginTest, AValueTheSettingsCannotHoldIsToldInTheUsersWords) {
  // In a raw string "\n" is a backslash and an n, so the JSON text is valid and the line break
  // arises only when the login parses it.
  const std::string login = R"({"SessionKey":"S-1\nX","LoginName":"zhang","UserId":25})";
  const std::string refused = "要写入INI文件的值中含有换行符或空字符，无法写入。";
  user_.answer(refused, ui::IDOK);
  Value retval;
  ASSERT_TRUE(Call("loginSys", {S(login), S(kAppInfo)}, &retval));
  EXPECT_EQ(retval.as_string(), "ok");
  ASSERT_EQ(user_.message_lines().size(), 1u);
  EXPECT_NE(user_.message_lines()[0].find(refused), std::string::npos) << user_.message_lines()[0];
  EXPECT_EQ(received_, (std::vector<Received>{{true, ID_LOGIN_DONE, 0}}));
}

// The copies that wait in the user's archive are listed before the page hears of the login,
// so that an open it makes at once keeps them; the main window's login then only reports.
TEST_F(SysLoginTest, TheLoginListsTheArchivedCopiesBeforeItAnswers) {
  const fs::path copy = work_ / "zhang" / "plan.dwg";
  std::ofstream(copy) << "edited";
  {
    // A second app plays the earlier run: it saves the archive under the login name that
    // `kLoginInfo` uses, and the block ends its life before the login under test begins.
    CAtelionApp before;
    before.UpdateSession([&](SessionValues& session) { session.m_strLoginName = "zhang"; });
    auto record = std::make_unique<OSSFileInfo>();
    record->m_strWatchPath = "plan.dwg";
    record->m_strLocalPath = copy.string();
    record->m_bModified = 1;
    before.m_MonitoredFiles.AddMonitoredFile(std::move(record));
    ASSERT_TRUE(before.m_MonitoredFiles.SaveMonitoredFiles().ok());
  }
  Value retval;
  ASSERT_TRUE(Call("loginSys", {S(kLoginInfo), S(kAppInfo)}, &retval));
  std::string xref;
  // The copy is queued as soon as the call returns, without any load by the main window. That is
  // what keeps the edited plan.dwg from being downloaded over.
  EXPECT_EQ(app_.m_MonitoredFiles.IsFileQueued("plan.dwg", xref), 1);
  EXPECT_TRUE(app_.m_MonitoredFiles.GetModifiedFileCount());
  // A copy listed meanwhile stays: the main window's login does not load again.
  const fs::path other = work_ / "zhang" / "other.dwg";
  std::ofstream(other) << "new";
  auto record = std::make_unique<OSSFileInfo>();
  record->m_strWatchPath = "other.dwg";
  record->m_strLocalPath = other.string();
  app_.m_MonitoredFiles.AddMonitoredFile(std::move(record));
  // Loading again here would replace the list by the archive, which does not hold other.dwg;
  // finding it queued afterwards shows that the earlier preload is respected.
  EXPECT_TRUE(app_.m_MonitoredFiles.LoadMonitoredFilesForLogin().ok());
  EXPECT_EQ(app_.m_MonitoredFiles.IsFileQueued("other.dwg", xref), 1);
}

TEST_F(SysLoginTest, ANewerClientOnTheServerAnswersUpdateAndLeavesTheLoginUnfinished) {
  Value retval;
  const std::string app_info =
      R"({"AtelionAppVer":"1.0.0.2","AtelionAppPath":"http://platform.example/setup.exe",)"
      R"("SynStandardDocumentFileVerNum":4})";
  ASSERT_TRUE(Call("loginSys", {S(kLoginInfo), S(app_info)}, &retval));
  EXPECT_EQ(retval.as_string(), "update");
  EXPECT_EQ(app_.Session().m_strInstallerUrl, "http://platform.example/setup.exe");
  // The update's command is the only one: `LoginSys` returns before it would post ID_LOGIN_DONE.
  EXPECT_EQ(received_, (std::vector<Received>{{true, 32882, 0}}));
}

TEST_F(SysLoginTest, MissingLoginTextsShowTheLoginBoxAndPostNothing) {
  struct Case {
    std::vector<Value> arguments;
    bool session_stored;
  };
  // The first four cases lack the login text, as literal null, nothing, an empty JSON text or an
  // object that reads as "", and stop before the session is touched. The last two lack the app
  // text, which is examined after the login was read, so the user's values are stored before the
  // box appears.
  const Case cases[] = {
      {{S("null"), S(kAppInfo)}, false}, {{S(""), S(kAppInfo)}, false},
      {{S("\"\""), S(kAppInfo)}, false}, {{Value::object_json("{}"), S(kAppInfo)}, false},
      {{S(kLoginInfo), S("")}, true},    {{S(kLoginInfo), S("null")}, true},
  };
  for (const Case& c : cases) {
    // Cleared each time, so that a key found afterwards comes from this case and not from an
    // earlier one.
    app_.UpdateSession([](SessionValues& session) { session.m_strSessionKey.clear(); });
    // The box shows the arguments as the page passed them: a "null" appears as null, not as the ""
    // it is replaced by for reading.
    std::string box = "LoginSys参数信息:\r";
    for (const Value& argument : c.arguments)
      box += "\r" + argument.as_string();
    user_.answer(box, ui::IDOK);
    Value retval;
    EXPECT_TRUE(Call("loginSys", c.arguments, &retval));
    EXPECT_TRUE(retval.is_undefined());
    EXPECT_EQ(app_.Session().m_strSessionKey, c.session_stored ? "S-1" : "");
  }
  EXPECT_EQ(user_.message_lines().size(), std::size(cases));
  EXPECT_TRUE(received_.empty());
  // Also holds for the two cases that stored a session: the box ends the login before the watch
  // starts and before the settings are written.
  EXPECT_EQ(app_.m_MonitoredFiles.m_bWatchingWorkFolder, 0);
  EXPECT_EQ(UserIni("UserInfo", "SessionKey"), "<none>");
}

// Text that is not empty is not missing, so the login runs to its end with empty texts and zeros.
// The missing version numbers read as 0 and "", which ask for neither a synchronisation nor an
// update.
TEST_F(SysLoginTest, TextsThatDoNotParseGiveEmptyValues) {
  Value retval;
  ASSERT_TRUE(Call("loginSys", {S("{not json"), S("[1,")}, &retval));
  EXPECT_EQ(retval.as_string(), "ok");
  EXPECT_EQ(app_.Session().m_strSessionKey, "");
  EXPECT_EQ(app_.Session().m_strUserId, "0");
  // With an empty login name the work folder is the work path itself, without a user's folder
  // below it.
  EXPECT_EQ(app_.Session().m_strWorkFolder, work_.string());
}

}  // namespace
}  // namespace pageext
