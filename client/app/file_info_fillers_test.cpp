/*
 * Runs the fillers against the real application object and a real folder on disk. The fixture
 * points the session's work folder at a directory under ATELION_ROOT before each test and clears
 * it afterwards, since the application object outlives the single test. The tests cover a full
 * fill, names and paths that must be refused, the download and reference forms, and a session
 * without a work folder. Refusals are checked on the record too, which must keep what it held.
 */
#include "client/app/file_info_fillers.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "client/app/atelion_app.h"
#include "client/transfer/oss_file_info.h"
#include "common/json/json_text.h"
#include "platform/win/test_desktop.h"

namespace {

// A parse failure is reported with the text but does not stop the test, which goes on with
// whatever value was left.
Json::Value Parse(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(ParseJsonText(text, value)) << text;
  return value;
}

// Supplies a server descriptor and client parameters that the tests share; a test that needs
// another server changes a copy.
class FileInfoFillersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ATELION_ROOT must be set in the environment, as a path cannot be built from the null that
    // getenv returns otherwise.
    work_ = std::filesystem::path(std::getenv("ATELION_ROOT")) / "work";
    std::filesystem::create_directories(work_);
    TheApp().UpdateSession(
        [&](SessionValues& session) { session.m_strWorkFolder = work_.string(); });
  }
  void TearDown() override {
    TheApp().UpdateSession([](SessionValues& session) { session.m_strWorkFolder.clear(); });
  }

  platform::win::testing::TestDesktop desktop_;
  std::filesystem::path work_;
  Json::Value server_ = Parse(R"({"FTPType": 1, "FileServer": "MTI3LjAuMC4x", "FileBucket": "b",
      "FileBucketCHName": "项目区", "FileUserId": "dQ==", "FileUserPWD": "cA==", "FileServerPort": 2121, "Id": 9})");
  Json::Value client_ = Parse(R"({"EngineService": "http://127.0.0.1/es"})");
};

TEST_F(FileInfoFillersTest, FileIsFilledAndItsFolderMade) {
  Json::Value file = Parse(R"({"Id": 5, "DirId": 6, "PMId": 7, "NewVer": 3, "FTPPath": "/p/a.dwg",
      "DisplayPath": "x/y", "FileName": "平面.dwg", "OwnerUserId": 12, "LastEditTime": "2026-12-15T10:20:30.123"})");
  OSSFileInfo info;
  // Set beforehand so that the later check for 0 proves the fill resets it.
  info.m_bModified = 1;
  ASSERT_TRUE(FillFileInfo(client_, server_, file, info));
  std::filesystem::path folder = work_ / "项目区" / "x" / "y";
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(std::filesystem::path(info.m_strLocalPath), folder / "平面.dwg");
  EXPECT_EQ(info.m_strEditTime, "2026-12-15 10:20:30");
  // The page sends the owner as the number 12, and the record keeps it as text.
  EXPECT_EQ(info.m_strOwnerUserId, "12");
  EXPECT_EQ(info.m_nServerPort, 2121);
  EXPECT_EQ(info.m_nFileVer, 3);
  EXPECT_EQ(info.m_bModified, 0);
  // Compared in its sent form: the fill must not decode the password on its way into the record.
  EXPECT_EQ(info.m_strPassword, ServerText::AsSent(platform::text::Base64Text("cA==")));
  EXPECT_EQ(info.m_strEngineService, "http://127.0.0.1/es");

  OSSFileInfo standard;
  // The same file object still carries NewVer 3, PMId 7 and an owner, so the zeros and the empty
  // owner come from the form and not from missing members.
  ASSERT_TRUE(FillStandardFileInfo(server_, file, "e", standard));
  EXPECT_EQ(standard.m_nFileVer, 0);
  EXPECT_EQ(standard.m_nPrjId, 0);
  EXPECT_EQ(standard.m_strOwnerUserId, "");
}

TEST_F(FileInfoFillersTest, NamesThatLeaveTheWorkFolderFailTheFill) {
  // Each row spoils one of the three inputs that make up the local path and keeps the other two
  // harmless, so a failure points at the check for that input.
  struct Case {
    const char* name;
    const char* server_name;
    const char* display_path;
    const char* file_name;
  } const cases[] = {
      {"file name with a parent part", "区", "x", "../../evil.dwg"},
      {"file name that is a path", "区", "x", "sub/evil.dwg"},
      {"file name ..", "区", "x", ".."},
      {"display path climbing out", "区", "../..", "a.dwg"},
      {"storage area climbing out", "..", "x", "a.dwg"},
      {"drive in the display path", "区", "C:/Windows", "a.dwg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value server = server_;
    server["FileBucketCHName"] = c.server_name;
    Json::Value file;
    file["DisplayPath"] = c.display_path;
    file["FileName"] = c.file_name;
    OSSFileInfo info;
    // A marker that would be overwritten if the fill wrote the name before refusing.
    info.m_strFileName = "untouched";
    EXPECT_FALSE(FillFileInfoFromJson(server, file, "e", info));
    EXPECT_EQ(info.m_strFileName, "untouched");
  }
  EXPECT_FALSE(std::filesystem::exists(work_.parent_path() / "evil.dwg"));
}

TEST_F(FileInfoFillersTest, DownloadAndReferenceForms) {
  OSSFileInfo download;
  // No FileName is given, so the name has to come from the part after the last slash.
  ASSERT_TRUE(FillDownloadFileInfo(
      client_, server_, Parse(R"({"FTPPath": "/a/b/c.dwg", "DirName": "图纸"})"), download));
  EXPECT_EQ(download.m_strFileName, "c.dwg");
  EXPECT_EQ(download.m_strWatchPath, "图纸");
  EXPECT_EQ(download.m_strLocalPath, "");
  OSSFileInfo bare;
  // Without a slash in the path, the whole path serves as the name.
  ASSERT_TRUE(FillDownloadFileInfo(client_, server_, Parse(R"({"FTPPath": "c.dwg"})"), bare));
  EXPECT_EQ(bare.m_strFileName, "c.dwg");

  // The test does not create this folder, and the fill uses it just as given.
  std::filesystem::path given = work_ / "refs";
  OSSFileInfo reference;
  ASSERT_TRUE(FillReferenceFileInfo(
      server_, Parse(R"({"FileName": "r.dwg", "FileVerReleaseTime": "2026-01-02T03:04:05",
                                              "OwnerUserId": 4})"),
      "e", given.string(), reference));
  EXPECT_EQ(std::filesystem::path(reference.m_strLocalPath), given / "r.dwg");
  EXPECT_EQ(reference.m_strEditTime, "2026-01-02 03:04:05");
  EXPECT_EQ(reference.m_strMakeReadOnly, "1");
  // Empty although the file object names owner 4: the reference form does not read that member.
  EXPECT_EQ(reference.m_strOwnerUserId, "");
  EXPECT_EQ(reference.m_strLocalFolder, "");
  // Fills the same record again, so the read-only flag has to change from "1" to "0".
  ASSERT_TRUE(FillReferenceFileInfo(server_,
                                    Parse(R"({"FileName": "r.dwg", "IsNeedSetReadOnly": 1})"), "e",
                                    given.string(), reference));
  EXPECT_EQ(reference.m_strMakeReadOnly, "0");
}

TEST_F(FileInfoFillersTest, NoWorkFolderFailsWithoutTouchingTheRecord) {
  // Undoes what SetUp stored, leaving the session without a work folder.
  TheApp().UpdateSession([](SessionValues& session) { session.m_strWorkFolder.clear(); });
  TheApp().m_hMainWnd = platform::win::kNoWindow;
  OSSFileInfo info;
  // The file name is a valid one, so the refusal comes from the folder step and not from the name
  // check.
  EXPECT_FALSE(FillFileInfoFromJson(server_, Parse(R"({"FileName": "a.dwg"})"), "e", info));
  EXPECT_EQ(info.m_strFileName, "");
}

}  // namespace
