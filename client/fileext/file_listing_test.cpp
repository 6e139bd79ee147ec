// The local folder's listing on real folders: the filter's substring test (case on both
// sides, "|*.*||", names without a dot), sub-folders left out, the read-only flag and
// the exact JSON text with names outside code page 936 and names the JSON escapes,
// links, the empty text, the arguments given in the order of the extension text's
// names, one entry's time, and the argument boxes with names that would look outside the
// folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/app/atelion_app.h"
#include "client/download/testing/progress_fixture.h"
#include "client/fileext/file_v8_handler.h"
#include "client/fileext/handler_support.h"
#include "client/sysutil/system_utils.h"
#include "client/transfer/testing/transfer_fixture.h"
#include "common/json/json_text.h"
#include "platform/fs/attributes.h"
#include "platform/fs/file_info.h"

namespace fileext {
namespace {

namespace stdfs = std::filesystem;
namespace ui = platform::ui;
namespace web = platform::web;

constexpr const char* kServer = R"({"FileBucketCHName":"项目库","FTPType":1})";
constexpr const char* kDir = R"({"DisplayPath":"建筑/平面"})";
constexpr const char* kTime = "2024-05-01 10:00:00";
// Outside code page 936: the accented letter and the emoji have no GBK form.
constexpr const char* kWideName = "équipe🙂.dwg";

web::Value S(const std::string& text) {
  return web::Value::string(text);
}

std::string Filter(const std::string& allowFiles) {
  Json::Value filter;
  filter["AllowFiles"] = allowFiles;
  std::string text;
  WriteJsonText(filter, text);
  return text;
}

class FileListingTest : public download::testing::CProgressTest {
 public:
  void SetUp() override {
    CProgressTest::SetUp();
    TheApp().UpdateSession([&](SessionValues& session) {
      session.m_strWorkFolder = (m_desktop.folder() / "work").string();
    });
    stdfs::create_directories(Folder());
  }
  void TearDown() override {
    TheApp().UpdateSession([](SessionValues& session) { session.m_strWorkFolder.clear(); });
    TheApp().m_strAllowFiles->clear();
  }
  static std::string Folder() {
    return (stdfs::path(TheApp().Session().m_strWorkFolder) / "项目库" / "建筑" / "平面").string();
  }
  static void Make(const std::string& path, const char* time = kTime) {
    nsFTP::testing::WriteFileBytes(path, "bytes");
    ASSERT_TRUE(platform::fs::set_last_write_time_text(path, time).ok());
  }
  bool Call(const std::string& name, const std::vector<web::Value>& arguments) {
    std::string exception;
    m_retval = web::Value();
    return m_handler.execute(name, arguments, &m_retval, &exception, {});
  }
  // The names of the listing's reply, sorted (the folder's own order is the system's).
  std::vector<std::string> ListedNames() {
    std::vector<std::string> names;
    Json::Value array;
    Json::Reader reader;
    if (m_retval.as_string().empty() || !reader.parse(m_retval.as_string(), array))
      return names;
    for (const Json::Value& file : array)
      names.push_back(file["N"].asString());
    std::sort(names.begin(), names.end());
    return names;
  }

  FileV8Handler m_handler{TheApp()};
  web::Value m_retval;
};

TEST_F(FileListingTest, TheFilterIsASubstringTestOnLowerCaseAndFoldersNeverAppear) {
  for (const char* name : {"A.DWG", "b.dwg", "c.txt", "README", kWideName})
    Make(JoinPath(Folder(), name));
  stdfs::create_directories(JoinPath(Folder(), "子目录.dwg"));
  struct Case {
    const char* allowFiles;
    std::vector<std::string> listed;
  } cases[] = {
      {"图纸文件(*.dwg)|*.dwg||", {"A.DWG", "b.dwg", kWideName}},
      {"所有文件|*.*||", {"A.DWG", "README", "b.dwg", "c.txt", kWideName}},
      {"新格式|*.DWGX||", {"A.DWG", "b.dwg", kWideName}},
      {"文本|*.TXT;*.doc||", {"c.txt"}},
      {"说明|*readme||", {"README"}},
      {"*.*", {}},
      {"PDF|*.pdf||", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allowFiles);
    EXPECT_TRUE(Call("GetLocalFiles", {S(kDir), S(kServer), S(Filter(c.allowFiles))}));
    ASSERT_TRUE(m_retval.is_string());
    EXPECT_EQ(ListedNames(), c.listed);
    if (c.listed.empty())
      EXPECT_EQ(m_retval.as_string(), "");
    EXPECT_EQ(TheApp().m_strAllowFiles, c.allowFiles);
  }
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(FileListingTest, TheReplyIsCompactJsonWithReadOnlyLocalTimesAndWideNamesIntact) {
  const std::string path = JoinPath(Folder(), kWideName);
  Make(path, "2023-12-31 23:59:58");
  ASSERT_TRUE(platform::fs::set_read_only(path, true).ok());
  EXPECT_TRUE(Call("GetLocalFiles", {S(kDir), S(kServer), S(Filter("|*.*||"))}));
  EXPECT_EQ(m_retval.as_string(), std::string(R"([{"N":")") + kWideName +
                                      R"(","R":true,"T":"2023-12-31 23:59:58"}])" + "\n");

  ASSERT_TRUE(platform::fs::set_read_only(path, false).ok());
  EXPECT_TRUE(Call("GetLocalFiles", {S(kDir), S(kServer), S(Filter("|*.*||"))}));
  EXPECT_EQ(m_retval.as_string(), std::string(R"([{"N":")") + kWideName +
                                      R"(","R":false,"T":"2023-12-31 23:59:58"}])" + "\n");
}

// The reply is written straight to its text: it must be the text a tree of JSON values
// gave, through the same writer, for names the JSON escapes and bytes that are no UTF-8,
// and it follows links as a look at the file by its path does.
TEST_F(FileListingTest, TheTextIsTheTreeWritersForEveryNameAndLinksAreFollowed) {
  const char* names[] = {"quote\".dwg", "back\\slash.dwg",  "line\nfeed.dwg",
                         "tab\t.dwg",   "bell\x07\x1f.dwg", "\xff\xfe bytes.dwg",
                         "del\x7f.dwg", kWideName,          "plain.dwg"};
  for (const char* name : names)
    Make(JoinPath(Folder(), name), "2020-06-07 08:09:10");
  const std::string readOnly = JoinPath(Folder(), "只读.dwg");
  Make(readOnly, "2019-01-02 03:04:05");
  ASSERT_TRUE(platform::fs::set_read_only(readOnly, true).ok());
  stdfs::create_directory_symlink(JoinPath(Folder(), "子目录"), JoinPath(Folder(), "目录链接.dwg"));
  stdfs::create_directories(JoinPath(Folder(), "子目录"));
  stdfs::create_symlink(readOnly, JoinPath(Folder(), "链接.dwg"));

  // What the page got before: a tree of values in the folder's own order, each file
  // looked at by its path.
  Json::Value files(Json::arrayValue);
  for (const auto& entry : stdfs::directory_iterator(Folder())) {
    if (entry.is_directory())
      continue;
    Json::Value file(Json::objectValue);
    file["N"] = entry.path().filename().string();
    file["T"] = GetFileModifyTime(entry.path().string());
    file["R"] = platform::fs::is_read_only(entry.path());
    files.append(file);
  }
  ASSERT_EQ(files.size(), std::size(names) + 2);
  std::string expected;
  WriteJsonText(files, expected);

  EXPECT_TRUE(Call("GetLocalFiles", {S(kDir), S(kServer), S(Filter("|*.*||"))}));
  EXPECT_EQ(m_retval.as_string(), expected);
  EXPECT_NE(expected.find(R"("N":"链接.dwg","R":true,"T":"2019-01-02 03:04:05")"),
            std::string::npos);
}

// A link whose file is gone is listed as a file that cannot be looked at: writable, with
// the time of now.
TEST_F(FileListingTest, ALinkToNothingIsListedWritableAtTheTimeOfNow) {
  stdfs::create_symlink(JoinPath(Folder(), "没有.dwg"), JoinPath(Folder(), "断开.dwg"));
  const std::string before = GetFileModifyTime(JoinPath(Folder(), "没有.dwg"));
  EXPECT_TRUE(Call("GetLocalFiles", {S(kDir), S(kServer), S(Filter("图纸|*.dwg||"))}));
  const std::string after = GetFileModifyTime(JoinPath(Folder(), "没有.dwg"));
  Json::Value array;
  ASSERT_TRUE(Json::Reader().parse(m_retval.as_string(), array));
  ASSERT_EQ(array.size(), 1u);
  EXPECT_EQ(array[0]["N"].asString(), "断开.dwg");
  EXPECT_FALSE(array[0]["R"].asBool());
  EXPECT_GE(array[0]["T"].asString(), before);
  EXPECT_LE(array[0]["T"].asString(), after);
}

TEST_F(FileListingTest, EmptyOrMissingFoldersAndTheSwappedOrderListTheirOwnLevel) {
  EXPECT_TRUE(Call("GetLocalFiles", {S(kDir), S(kServer), S(Filter("|*.*||"))}));
  EXPECT_TRUE(m_retval.is_string());
  EXPECT_EQ(m_retval.as_string(), "");
  EXPECT_TRUE(Call("GetLocalFiles",
                   {S(R"({"DisplayPath":"没有/这个"})"), S(kServer), S(Filter("|*.*||"))}));
  EXPECT_EQ(m_retval.as_string(), "");

  // In the order of the extension text's names the first argument carries no
  // DisplayPath and the second no bucket: the work folder's own top level is listed.
  Make(JoinPath(Folder(), "deep.dwg"));
  Make(JoinPath(TheApp().Session().m_strWorkFolder, "top.dwg"));
  EXPECT_TRUE(Call("GetLocalFiles", {S(kServer), S(kDir), S(Filter("|*.*||"))}));
  EXPECT_EQ(ListedNames(), std::vector<std::string>{"top.dwg"});
}

TEST_F(FileListingTest, OneEntrysTimeIsTheFileOrFolderTimeOrEmpty) {
  Make(JoinPath(Folder(), kWideName), "2022-02-02 02:02:02");
  const std::string sub = JoinPath(Folder(), "子目录");
  stdfs::create_directories(sub);
  ASSERT_TRUE(platform::fs::set_last_write_time_text(sub, "2021-01-01 01:01:01").ok());
  struct Case {
    const char* name;
    const char* reply;
  } cases[] = {{kWideName, "2022-02-02 02:02:02"},
               {"子目录", "2021-01-01 01:01:01"},
               {"没有.dwg", ""},
               {"null.dwg", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Call("GetLocalFileInfo", {S(kServer), S(kDir), S(c.name)}));
    ASSERT_TRUE(m_retval.is_string());
    EXPECT_EQ(m_retval.as_string(), c.reply);
  }
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(FileListingTest, ArgumentsWithoutValuesAndNamesOutsideTheFolderShowTheBox) {
  Make(JoinPath(Folder(), "a.dwg"));
  Make(JoinPath(TheApp().Session().m_strWorkFolder, "secret.dwg"));
  struct Case {
    const char* function;
    std::vector<std::string> arguments;
  } cases[] = {
      {"GetLocalFiles", {"", kServer, Filter("|*.*||")}},
      {"GetLocalFiles", {"{}", kServer, Filter("|*.*||")}},
      {"GetLocalFiles", {kDir, "null", Filter("|*.*||")}},
      {"GetLocalFiles", {kDir, R"("")", Filter("|*.*||")}},
      {"GetLocalFiles", {kDir, kServer, ""}},
      {"GetLocalFiles", {kDir, kServer, "null"}},
      {"GetLocalFiles", {kDir, kServer, R"(["|*.*||"])"}},
      {"GetLocalFiles", {kDir, kServer, "|*.*||"}},
      {"GetLocalFileInfo", {"", kDir, "a.dwg"}},
      {"GetLocalFileInfo", {kServer, "{}", "a.dwg"}},
      {"GetLocalFileInfo", {kServer, kDir, ""}},
      {"GetLocalFileInfo", {kServer, kDir, R"("")"}},
      {"GetLocalFileInfo", {kServer, kDir, "../../secret.dwg"}},
      {"GetLocalFileInfo", {kServer, kDir, "..\\..\\secret.dwg"}},
      {"GetLocalFileInfo", {kServer, kDir, ".."}},
      {"GetLocalFiles", {R"({"DisplayPath":"../.."})", kServer, Filter("|*.*||")}},
      {"GetLocalFileInfo", {kServer, R"({"DisplayPath":"图纸/../.."})", "secret.dwg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + c.arguments[0] + " " + c.arguments[1] + " " +
                 c.arguments[2]);
    std::vector<web::Value> arguments;
    for (const std::string& text : c.arguments)
      arguments.push_back(S(text));
    m_user.answer_containing(std::string("获取[") + c.function + "]参数错误", ui::IDOK);
    EXPECT_FALSE(Call(c.function, arguments));
    EXPECT_TRUE(m_retval.is_undefined());
  }
  EXPECT_EQ(BoxTexts().size(), std::size(cases));
}

}  // namespace
}  // namespace fileext
