// The extension in Chromium: the platform's page and a same-origin frame call FileClient
// with the JSON the platform gives; a drawing downloaded from pyftpdlib is handed to the
// main window, the reload runs in the frame that called, once per downloading call and
// not after setIsNeedRereshList(0); the page's answers of FileRename and a wrong count;
// the folder listing's texts with names outside code page 936.
// One browser for the test's calls.
#include <gtest/gtest.h>

#include "client/fileext/handler_support.h"
#include "client/fileext/testing/file_page_fixture.h"
#include "platform/fs/file_info.h"

namespace fileext {
namespace {

namespace ui = platform::ui;

constexpr const char* kServerTime = "2024-05-01T10:00:00.000";

class FileBridgeTest : public testing::CFilePageTest {
 public:
  Json::Value OpenArguments(const std::string& name, int write) const {
    Json::Value arguments(Json::arrayValue);
    arguments.append(ClientParam());
    arguments.append(ServerInfo());
    arguments.append(FileInfo(name, testing::kUserId, kServerTime));
    arguments.append(write);
    return arguments;
  }
};

TEST_F(FileBridgeTest, ThePageAndItsFrameOpenDrawingsAndTheReloadRunsWhereTheCallCameFrom) {
  for (const char* name : {"一层平面.dwg", "二层平面.dwg", "三层平面.dwg", "四层平面.dwg"})
    m_store.Seed(std::string("store/") + name, name);

  EXPECT_EQ(CallFile("OpenFile", OpenArguments("一层平面.dwg", 1), false), "undefined");
  EXPECT_EQ(nsFTP::testing::ReadFileBytes(LocalCopy("一层平面.dwg")), "一层平面.dwg");
  ASSERT_EQ(m_taken.size(), 1u);
  EXPECT_EQ(m_taken[0].fields.strRequestUrl, LocalCopy("一层平面.dwg"));
  EXPECT_NE(TheApp().m_nScriptFrameId, 0);

  EXPECT_EQ(CallFile("OpenFile", OpenArguments("二层平面.dwg", 1), true), "undefined");
  EXPECT_FALSE(Evaluate("window.__log.length === 2 ? 1 : null", true).isNull());
  EXPECT_EQ(Log(), (std::vector<std::string>{"callback page", "callback frame"}));

  // The copy is up to date now: no download, no reload.
  EXPECT_EQ(CallFile("OpenFile", OpenArguments("一层平面.dwg", 1), false), "undefined");
  // One downloading call without the reload, then it runs again.
  Json::Value off(Json::arrayValue);
  off.append(0);
  EXPECT_EQ(CallFile("setIsNeedRereshList", off, false), "undefined");
  EXPECT_EQ(CallFile("OpenFile", OpenArguments("三层平面.dwg", 1), false), "undefined");
  EXPECT_EQ(CallFile("OpenFile", OpenArguments("四层平面.dwg", 1), true), "undefined");
  EXPECT_FALSE(Evaluate("window.__log.length === 3 ? 1 : null", true).isNull());
  EXPECT_EQ(Log(), (std::vector<std::string>{"callback page", "callback frame", "callback frame"}));
  EXPECT_EQ(m_taken.size(), 5u);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(FileBridgeTest, ThePageGetsTrueOrFalseAndUndefinedAfterAWrongCount) {
  const std::string folder =
      (std::filesystem::path(TheApp().Session().m_strWorkFolder) / testing::kBucketName / "图纸")
          .string();
  std::filesystem::create_directories(folder);
  nsFTP::testing::WriteFileBytes(JoinPath(folder, "plan.dwg"), "plan");
  Json::Value rename(Json::arrayValue);
  rename.append(ServerInfo());
  rename.append(R"({"DisplayPath":"图纸","FileName":"plan.dwg"})");
  rename.append("plan2");
  EXPECT_EQ(CallFile("FileRename", rename, false), "true");
  EXPECT_TRUE(FileExists(JoinPath(folder, "plan2.dwg")));
  // The old file is gone: nothing to rename is no failure. A failure reads undefined.
  EXPECT_EQ(CallFile("FileRename", rename, true), "true");
  rename[1] = R"({"DisplayPath":"图纸","FileName":"plan2.dwg"})";
  rename[2] = "../up";
  m_user.answer_containing("获取[FileRename]参数错误", ui::IDOK);
  EXPECT_EQ(CallFile("FileRename", rename, true), "undefined");
  EXPECT_TRUE(FileExists(JoinPath(folder, "plan2.dwg")));
  ASSERT_EQ(BoxTexts().size(), 1u);

  Json::Value two(Json::arrayValue);
  two.append("a");
  two.append("b");
  m_user.answer("获取[OpenLocalFile]参数错误，参数信息如下:\r\r\r【a】\r\r【b】", ui::IDOK);
  EXPECT_EQ(CallFile("OpenLocalFile", two, false), "undefined");
  EXPECT_EQ(BoxTexts().back(), "获取[OpenLocalFile]参数错误，参数信息如下:\r\r\r【a】\r\r【b】");
  EXPECT_EQ(CallFile("CheckHasCopyFile", Json::Value(Json::arrayValue), false), "false");
}

TEST_F(FileBridgeTest, TheListingReachesThePageWithNamesOutsideCodePage936Intact) {
  const std::string folder =
      (std::filesystem::path(TheApp().Session().m_strWorkFolder) / testing::kBucketName / "图纸")
          .string();
  std::filesystem::create_directories(folder);
  const std::string name = "équipe🙂.dwg";
  nsFTP::testing::WriteFileBytes(JoinPath(folder, name), "plan");
  ASSERT_TRUE(
      platform::fs::set_last_write_time_text(JoinPath(folder, name), "2024-05-01 10:00:00").ok());
  Json::Value list(Json::arrayValue);
  list.append(R"({"DisplayPath":"图纸"})");
  list.append(ServerInfo());
  list.append(R"({"AllowFiles":"图纸|*.dwg||"})");
  EXPECT_EQ(CallFile("GetLocalFiles", list, false),
            R"([{"N":")" + name + R"(","R":false,"T":"2024-05-01 10:00:00"}])" + "\n");
  Json::Value info(Json::arrayValue);
  info.append(ServerInfo());
  info.append(R"({"DisplayPath":"图纸"})");
  info.append(name);
  EXPECT_EQ(CallFile("GetLocalFileInfo", info, true), "2024-05-01 10:00:00");
  info[2] = "没有.dwg";
  EXPECT_EQ(CallFile("GetLocalFileInfo", info, true), "");
}

}  // namespace
}  // namespace fileext
