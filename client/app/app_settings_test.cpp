/*
 * Runs the application object's settings load and saves against real INI files and checks the
 * resulting members or the bytes on disk. A test writes the program copy, the user copy or
 * neither, calls LoadSettings or a save on the fixture's object, and compares. Session values go
 * in through UpdateSession and come back as copies from Session(), so Session() has to be called
 * again after each load or save. The last two tests put their inputs straight into the object and
 * cover the work folder, the mapping of cloud paths to local ones, and the update check.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "client/app/atelion_app.h"
#include "client/sysutil/system_utils.h"
#include "client/transfer/stored_password.h"
#include "common/encoding/text_encoding.h"
#include "platform/fs/attributes.h"
#include "platform/fs/folders.h"
#include "platform/fs/test_folder.h"
#include "platform/profile/profile.h"
#include "platform/text/encoding.h"
#include "testkit/file_bytes.h"
#include "testkit/file_size_limit.h"

namespace {

namespace fs = std::filesystem;
namespace prof = platform::profile;

// Makes the parent folder first because a file stream creates none. The unnamed stream closes at
// the end of its statement, so the file is complete before the next call reads it.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// An INI file's bytes from UTF-8 lines: code page 936, CR LF.
std::string Ini(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines)
    text += std::string(line) + "\r\n";
  // The lines are joined as UTF-8 and converted once, so the Chinese values reach the file in the
  // code page while plain ASCII lines keep their bytes.
  return platform::text::utf8_to_ansi(text).text;
}

// Each test gets a new fixture and so a new application object whose members hold their initial
// values.
class AppSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Replaces the path of the running test program that the constructor took. Only the folder is
    // made, since finding the program copy needs no program file.
    m_app.m_exeFilePath = platform::fs::program_files_x86_folder() / "Atelion" / "Nimbrel.exe";
    fs::create_directories(m_app.m_exeFilePath.parent_path());
  }
  // These paths are built without ProgramIniPath and UserIniPath, so a load that looked in another
  // place would miss the files the tests write.
  fs::path ProgramIni() const { return m_app.m_exeFilePath.parent_path() / kClientUserIniName; }
  fs::path UserIni() const { return platform::fs::atelion_folder() / kClientUserIniName; }
  std::string ExeFolder() const { return m_app.m_exeFilePath.parent_path().native() + "/"; }

  // Declared before m_app so that it is set up before the application object is constructed and is
  // destroyed after it.
  platform::fs::TestFolder m_root;
  CAtelionApp m_app;
};

// ProgramIniPath and UserIniPath append the file name straight to these texts; without the
// separator the result would be "AtelionClientUser.ini" beside the folder.
TEST_F(AppSettingsTest, FoldersEndInSeparator) {
  std::string folder;
  m_app.GetAppDataFolder(folder);
  EXPECT_EQ(folder, platform::fs::atelion_folder().native() + "/");
  EXPECT_TRUE(fs::is_directory(folder));
  m_app.GetExeFolder(folder);
  EXPECT_EQ(folder, ExeFolder());
}

TEST_F(AppSettingsTest, MissingFilesGiveTheDefaults) {
  m_app.LoadSettings();
  EXPECT_EQ(m_app.Session().m_strHomeUrl, "");
  // The member starts as 1 and m_strAppName as "Cirranex", so 0 here and "Cirrane" below prove
  // that the load stored its own fallbacks.
  EXPECT_EQ(m_app.m_bFtpPassive, 0);
  EXPECT_EQ(m_app.m_strAppName, "Cirrane");
  EXPECT_EQ(m_app.m_strAppTitle, "Nubira");
  EXPECT_EQ(m_app.Session().m_strLoginName, "");
  EXPECT_EQ(m_app.Session().m_strLoginPass, "");
  EXPECT_EQ(m_app.m_nWebAppVersion, 1);
  EXPECT_EQ(m_app.Session().m_bModifyNotifyPopup, 1);
  // With no file each colour reads as an empty text, which the load skips before it reaches the
  // flag.
  EXPECT_EQ(m_app.m_bThemeColorsSet, 0);
  EXPECT_EQ(m_app.m_strAppVersion, GetClientBuildVersion());
  EXPECT_EQ(m_app.m_strCacheDir, (platform::fs::temp_folder() / "Atelion" / "Cache").native());
  EXPECT_TRUE(fs::is_directory(m_app.m_strCacheDir));
  EXPECT_TRUE(fs::is_directory(m_app.m_strCookieDir));
  EXPECT_EQ(m_app.m_strFlashPath,
            ExeFolder() + "plugins/ppflash/23_0_0_162/pepflashplayer32_23_0_0_162.dll");
  // Only the backslash and the user part are looked for, so the text in front of them may vary.
  EXPECT_NE(m_app.m_strWindowsUser.find("\\tester"), std::string::npos);
  // Nothing is written at load.
  EXPECT_FALSE(fs::exists(UserIni()));
}

TEST_F(AppSettingsTest, EachKeyIsReadFromItsCopy) {
  // Some keys stand in both copies with different values, such as CurCADIndex 5 here and 2 in the
  // user copy, so a read from the wrong copy shows up.
  WriteBytes(ProgramIni(),
             Ini({"[Setting]", "HomeUrl=http://prog.example/", "UrlUseSSL=1", "FTPPassive=7",
                  "AppName=设计云", "AppTitle=图档", "PlanoraDriver=2", "PlanoraSkin=3",
                  "WorkPath=D:\\ProgWork", "CurCADIndex=5", "NowWebAppVer=9", "[LoginState]",
                  "UserName=张三"}));
  WriteBytes(UserIni(),
             Ini({"[Setting]", "WorkPath=/srv/mine", "CurCADIndex=2", "CurCADPath=/cad/acad.exe",
                  "CurRevitPath=/rvt/Revit.exe", "HomeUrl=", "UrlUseSSL=", "NowWebAppVer=12",
                  "ModifyNotifyPopupMsg=0", "TitleColor=255", "StatusColor=", "FTPPassive=0",
                  "AppName=Other", "[UserInfo]", "LoginSaved=1", "SSDVer=4"}));
  // Set before the load so that a kept colour can be told from one reset to 0.
  m_app.m_clrStatus = 77;
  m_app.LoadSettings();
  // The program copy's keys; the user's empty HomeUrl and UrlUseSSL do not override.
  EXPECT_EQ(m_app.Session().m_strHomeUrl, "http://prog.example/");
  EXPECT_EQ(m_app.Session().m_bUrlUseSSL, 1);
  // FTPPassive=7 becomes 1 because the load reduces this value to 0 or 1; the user copy's
  // FTPPassive=0 is not read.
  EXPECT_EQ(m_app.m_bFtpPassive, 1);
  EXPECT_EQ(m_app.m_strAppName, "设计云");
  EXPECT_EQ(m_app.m_strAppTitle, "图档");
  EXPECT_EQ(m_app.m_nViewerDriver, 2);
  EXPECT_EQ(m_app.m_nViewerSkin, 3);
  // The user copy's keys (the program copy's CurCADIndex and NowWebAppVer are ignored).
  EXPECT_EQ(m_app.Session().m_strWorkPath, "/srv/mine");
  EXPECT_EQ(m_app.Session().m_nCurCADIndex, 2);
  EXPECT_EQ(m_app.Session().m_strCurCADPath, "/cad/acad.exe");
  EXPECT_EQ(m_app.Session().m_strCurRevitPath, "/rvt/Revit.exe");
  EXPECT_EQ(m_app.m_nWebAppVersion, 12);
  EXPECT_EQ(m_app.Session().m_bModifyNotifyPopup, 0);
  EXPECT_EQ(m_app.Session().m_bSavePass, 1);
  EXPECT_EQ(m_app.Session().m_nStdDocVersion, 4);
  // The login name falls back to the program copy's [LoginState] UserName.
  EXPECT_EQ(m_app.Session().m_strLoginName, "张三");
  // A present colour sets its member and the flag; an empty one keeps the member.
  EXPECT_EQ(m_app.m_clrTitle, 255u);
  EXPECT_EQ(m_app.m_clrStatus, 77u);
  EXPECT_EQ(m_app.m_bThemeColorsSet, 1);
}

TEST_F(AppSettingsTest, HomeUrlRules) {
  struct Case {
    const char* name;
    const char* program;  // nullptr: no key
    // An empty text differs from nullptr: it writes the line "HomeUrl=" with nothing after it.
    const char* user;
    std::string expected;
  };
  // Only the program's value is tested for a scheme and given the program folder; the user's value
  // replaces the result as it stands.
  const Case cases[] = {
      {"bare file name beside the program", "start.html", nullptr, ExeFolder() + "start.html"},
      {"https kept", "https://h/x", nullptr, "https://h/x"},
      {"scheme tested with case", "HTTP://h/", nullptr, ExeFolder() + "HTTP://h/"},
      {"user overrides an http program address", "http://prog/", "https://user/", "https://user/"},
      {"user value taken unchanged", "http://prog/", "local.html", "local.html"},
      {"empty user value does not override", "http://prog/", "", "http://prog/"},
      {"nothing anywhere", nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files go before each case, but m_app stays the same. The last case therefore also shows
    // that a load with no address clears the one left by the case before.
    fs::remove(ProgramIni());
    fs::remove(UserIni());
    if (c.program)
      WriteBytes(ProgramIni(), Ini({"[Setting]", (std::string("HomeUrl=") + c.program).c_str()}));
    if (c.user)
      WriteBytes(UserIni(), Ini({"[Setting]", (std::string("HomeUrl=") + c.user).c_str()}));
    m_app.LoadSettings();
    EXPECT_EQ(m_app.Session().m_strHomeUrl, c.expected);
  }
}

TEST_F(AppSettingsTest, StoredPasswordForms) {
  std::string legacy = "旧密码";
  // Encodes in place: from here on the variable holds the base64 text, not the password.
  ASSERT_TRUE(EncodeBase64Text(legacy));
  struct Case {
    const char* name;
    std::string stored;
    std::string expected;
  };
  // The load tries the protected form, then base64, then the plain value. "plain pass!" falls
  // through to the last because a blank and "!" are not base64 characters.
  const Case cases[] = {
      {"protected", ProtectStoredPassword("s3cret=密"), "s3cret=密"},
      {"earlier base64 of the password", legacy, "旧密码"},
      {"neither: used unchanged", "plain pass!", "plain pass!"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(UserIni());
    WriteBytes(UserIni(), Ini({"[UserInfo]", ("LoginPWD=" + c.stored).c_str()}));
    m_app.LoadSettings();
    EXPECT_EQ(m_app.Session().m_strLoginPass, c.expected);
  }
}

// Runs the four saves on one user copy and compares the whole file byte for byte, so keep their
// order when changing this test.
TEST_F(AppSettingsTest, SavedKeysMatchTheGoldenFile) {
  m_app.UpdateSession([&](SessionValues& session) {
    session.m_strSessionKey = "SK-1";
    session.m_bSavePass = 1;
    session.m_strLoginName = "李四";
    session.m_strLoginPass = "pa55-密码";
    session.m_strUserName = "Li Si";
    session.m_strUserId = "42";
    session.m_strAcorelUrl = "http://h/lib?x=1";
  });
  ASSERT_TRUE(m_app.SaveLoginInfo(true, 8).ok());
  m_app.UpdateSession([&](SessionValues& session) {
    session.m_nCurCADIndex = 1;
    session.m_strCurCADPath = "/c/acad.exe";
    session.m_strCurRevitPath = "";
    session.m_strWorkPath = "/w";
    session.m_bModifyNotifyPopup = 0;
    session.m_strHomeUrl = "https://h/";
    session.m_bUrlUseSSL = 1;
  });
  ASSERT_TRUE(m_app.SaveOptions().ok());
  // Saved in decimal: 0x00FF8000 is written as 16744448.
  m_app.m_clrTitle = 0x00FF8000;
  m_app.m_clrStatus = 1;
  // Zero is a colour like the others and is written as "0", not as an empty text.
  m_app.m_clrText = 0;
  ASSERT_TRUE(m_app.SaveThemeColors().ok());
  m_app.m_nWebAppVersion = 3;
  ASSERT_TRUE(m_app.SaveWebAppVersion().ok());

  std::string bytes = testkit::ReadFileBytes(UserIni());
  // The protected password differs at every save: check it by opening it, then put a
  // fixed mark in its place for the comparison.
  std::string stored = prof::get_string(UserIni(), "UserInfo", "LoginPWD", "", kLoginReadChars);
  ASSERT_FALSE(stored.empty());
  EXPECT_LT(stored.size(), kLoginReadChars);
  EXPECT_EQ(UnprotectStoredPassword(stored), "pa55-密码");
  // The ASCII start of the password is searched because its bytes are the same in UTF-8 and in
  // code page 936.
  EXPECT_EQ(bytes.find("pa55"), std::string::npos);
  EXPECT_EQ(bytes.find(Base64Encode("pa55")), std::string::npos);
  size_t at = bytes.find(stored);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, stored.size(), "<protected>");
  std::string golden = testkit::ReadFileBytes(fs::path(ATELION_SOURCE_DIR) /
                                              "client/app/testdata/ClientUser.saved.ini");
  EXPECT_EQ(bytes, golden);
  // SaveLoginInfo(true, 8) also stores the version in the session, not just in the file.
  EXPECT_EQ(m_app.Session().m_nStdDocVersion, 8);
}

TEST_F(AppSettingsTest, PasswordIsWrittenOnlyWhenSavedIsOne) {
  // The save compares with 1 exactly, so 2 and -1 count as not saved although they are not zero.
  for (int saved : {0, 2, -1}) {
    SCOPED_TRACE(saved);
    m_app.UpdateSession([&](SessionValues& session) {
      session.m_bSavePass = saved;
      session.m_strLoginPass = "secret";
    });
    ASSERT_TRUE(m_app.SaveLoginInfo(false, 0).ok());
    EXPECT_EQ(prof::get_string(UserIni(), "UserInfo", "LoginPWD", "<none>", kLoginReadChars), "");
    EXPECT_EQ(testkit::ReadFileBytes(UserIni()).find("SSDVer"), std::string::npos);
  }
}

// A long password is kept whole and reads back as it was; one too long for the settings
// file is left out, and the save says so in the user's words.
TEST_F(AppSettingsTest, ALongPasswordIsKeptWholeAndATooLongOneIsTold) {
  // By the estimate at kStoredPasswordReadChars, 200 bytes give about 317 characters, already over
  // the 260 of the shorter read, and 2000 give about 2717, still under 4096.
  for (size_t length : {size_t{200}, size_t{300}, size_t{2000}}) {
    SCOPED_TRACE(length);
    const std::string password(length, 'x');
    m_app.UpdateSession([&](SessionValues& session) {
      session.m_bSavePass = 1;
      session.m_strLoginPass = password;
    });
    ASSERT_TRUE(m_app.SaveLoginInfo(false, 0).ok());
    EXPECT_EQ(testkit::ReadFileBytes(UserIni()).find("xxxx"), std::string::npos);
    // Emptied so that the password compared below can only have come from the file.
    m_app.UpdateSession([&](SessionValues& session) { session.m_strLoginPass.clear(); });
    m_app.LoadSettings();
    EXPECT_EQ(m_app.Session().m_strLoginPass, password);
  }
  m_app.UpdateSession([&](SessionValues& session) {
    session.m_bSavePass = 1;
    // About 5383 characters once protected, more than the 4096 the load reads.
    session.m_strLoginPass = std::string(4000, 'y');
  });
  const platform::Result<void> saved = m_app.SaveLoginInfo(false, 0);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().message, kPasswordNotSavedText);
  // The loop's last password was still in the file; it is overwritten with an empty text, so no
  // old password stays behind.
  EXPECT_EQ(prof::get_string(UserIni(), "UserInfo", "LoginPWD", "<none>", kStoredPasswordReadChars),
            "");
  EXPECT_EQ(prof::get_string(UserIni(), "UserInfo", "LoginSaved", "<none>", kLoginReadChars), "1");
}

TEST_F(AppSettingsTest, OptionsAndColoursWriteAReadOnlyUserCopy) {
  WriteBytes(UserIni(), Ini({"[Setting]", "HomeUrl=http://old/"}));
  ASSERT_TRUE(platform::fs::set_read_only(UserIni(), true).ok());
  m_app.UpdateSession([&](SessionValues& session) { session.m_strHomeUrl = "http://new/"; });
  ASSERT_TRUE(m_app.SaveOptions().ok());
  EXPECT_EQ(prof::get_string(UserIni(), "Setting", "HomeUrl", "", kSettingReadChars),
            "http://new/");
  // The first save cleared the attribute, so it is set again; otherwise the second save would meet
  // a writable file.
  ASSERT_TRUE(platform::fs::set_read_only(UserIni(), true).ok());
  m_app.m_clrText = 99;
  ASSERT_TRUE(m_app.SaveThemeColors().ok());
  EXPECT_EQ(prof::get_string(UserIni(), "Setting", "TextColor", "", kSettingReadChars), "99");
}

TEST_F(AppSettingsTest, ASaveOnAFullDiskFailsNamingTheUserCopyAndLeavesIt) {
  WriteBytes(UserIni(), Ini({"[Setting]", "HomeUrl=http://old/"}));
  const std::string before = testkit::ReadFileBytes(UserIni());
  // Every key makes the copy larger, the address too.
  m_app.UpdateSession([&](SessionValues& session) { session.m_strHomeUrl = "http://newer/"; });
  const struct {
    const char* name;
    std::function<platform::Result<void>()> save;
  } saves[] = {
      {"options", [&] { return m_app.SaveOptions(); }},
      {"colours", [&] { return m_app.SaveThemeColors(); }},
      {"login", [&] { return m_app.SaveLoginInfo(true, 8); }},
      {"web app version", [&] { return m_app.SaveWebAppVersion(); }},
  };
  for (const auto& save : saves) {
    SCOPED_TRACE(save.name);
    platform::Result<void> saved = platform::Success{};
    {
      // Lives in a block of its own so that the limit ends before the checks run and the file is
      // read back.
      testkit::FileSizeLimit full(before.size());
      saved = save.save();
    }
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().message.find(UserIni().string()), std::string::npos)
        << saved.error().message;
    // An unchanged file also means that the next save starts from the same size, which the limit
    // relies on.
    EXPECT_EQ(testkit::ReadFileBytes(UserIni()), before);
  }
}

TEST_F(AppSettingsTest, WorkFolderAndLocalPaths) {
  m_app.UpdateSession([&](SessionValues& session) {
    session.m_strWorkPath = "/data/projects";
    session.m_strLoginName = "zhang";
  });
  m_app.UpdateWorkFolder();
  EXPECT_EQ(m_app.Session().m_strWorkFolder, "/data/projects/zhang");
  // The path now ends in a separator, and the expected folder shows that joining adds no second
  // one.
  m_app.UpdateSession([&](SessionValues& session) { session.m_strWorkPath = "/data/projects/"; });
  m_app.UpdateWorkFolder();
  EXPECT_EQ(m_app.Session().m_strWorkFolder, "/data/projects/zhang");
  m_app.UpdateSession([&](SessionValues& session) { session.m_strLoginName = ""; });
  m_app.UpdateWorkFolder();
  EXPECT_EQ(m_app.Session().m_strWorkFolder, "/data/projects/");
  // A login name that is no folder name Windows could hold puts the work folder nowhere,
  // rather than somewhere else.
  for (const char* login : {"../other", "..", "a/b", "a\\b", "C:x", "a\"b", "a\tb"}) {
    SCOPED_TRACE(login);
    m_app.UpdateSession([&](SessionValues& session) { session.m_strLoginName = login; });
    m_app.UpdateWorkFolder();
    EXPECT_EQ(m_app.Session().m_strWorkFolder, "");
    EXPECT_EQ(m_app.GetLocalFolderPath("b", "/a"), "");  // and asks nothing
  }

  m_app.UpdateSession([&](SessionValues& session) { session.m_strLoginName = "zhang"; });
  // The refused names left the work folder empty, so it is set directly here, after a usable login
  // name is back in place.
  m_app.UpdateSession(
      [&](SessionValues& session) { session.m_strWorkFolder = "/data/projects/zhang"; });
  struct Case {
    const char* bucket;
    const char* displayPath;
    const char* expected;
  };
  // A bad part refuses the whole path rather than being cut out. Dots count only when they are a
  // whole part: ".." is refused while "a..b" passes.
  const Case cases[] = {
      {"项目A", "/图纸/结构/a.dwg", "/data/projects/zhang/项目A/图纸/结构/a.dwg"},
      {"", "/docs/", "/data/projects/zhang/docs/"},
      {"b", "", "/data/projects/zhang/b/"},
      {"b", "x\\y.txt", "/data/projects/zhang/b/x/y.txt"},
      {"b", "/../../etc/passwd", ""},
      {"b", "/a/./b", ""},
      {"b", "//etc", ""},
      {"b", "/C:/x", ""},
      {"..", "/a", ""},
      {"/abs", "/a", ""},
      {"b", "/a..b/c", "/data/projects/zhang/b/a..b/c"},
      {"b", "/a/b\" \"c", ""},
      {"b\"c", "/a", ""},
      {"b", "/a|b", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bucket) + " | " + c.displayPath);
    EXPECT_EQ(m_app.GetLocalFolderPath(c.bucket, c.displayPath), c.expected);
  }
  // The work folder in the session is still "/data/projects/zhang", so the empty answer comes from
  // the login name alone.
  m_app.UpdateSession([&](SessionValues& session) { session.m_strLoginName = "..\\other"; });
  EXPECT_EQ(m_app.GetLocalFolderPath("b", "/a"), "");
}

TEST_F(AppSettingsTest, UpdateNeedsANewerVersionAndAnInstaller) {
  m_app.m_strAppVersion = "1.0.9.0";
  m_app.UpdateSession(
      [&](SessionValues& session) { session.m_strServerAppVersion = " 1.0.10.0 "; });
  EXPECT_FALSE(m_app.CheckClientUpdate());  // no installer offered
  m_app.UpdateSession(
      [&](SessionValues& session) { session.m_strInstallerUrlX64 = "http://h/setup64.exe"; });
  EXPECT_TRUE(m_app.CheckClientUpdate());
  m_app.UpdateSession([&](SessionValues& session) { session.m_strServerAppVersion = "1.0.9"; });
  EXPECT_FALSE(m_app.CheckClientUpdate());
}

}  // namespace
