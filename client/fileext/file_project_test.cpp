// SetCurPrjInfo against golden "CurPrjInfo.ini" files: labels by exact code with the
// last one winning, print keys, the standard folders joined to the bucket, the default
// template folder only for a call without a sixth argument, the missing project path
// without a work folder, and the calls that leave the old file as it was (a file that
// cannot be written is told).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "client/app/atelion_app.h"
#include "client/download/testing/progress_fixture.h"
#include "client/fileext/file_v8_handler.h"
#include "client/handoff/handoff_ini.h"
#include "platform/fs/attributes.h"
#include "testkit/file_bytes.h"

namespace fileext {
namespace {

namespace stdfs = std::filesystem;
namespace ui = platform::ui;
namespace web = platform::web;

constexpr const char* kPrjInfo =
    R"({"PMName":"滨江花园","PMCode":"BJ-01","PMCodePre":"BJ","ConstructionUnit":"某某建设集团",)"
    R"("ZYName":"建筑","LBPMCodePre":"工程号","FTPInfo":{"FileBucketCHName":"项目库"}})";
constexpr const char* kStandSet =
    R"([{"FileCode":"PRJNAME","DataSource":"工程名称"},{"FileCode":"PRJNAME2","DataSource":"子项"},)"
    R"({"FileCode":"prjcode","DataSource":"小写不算"},{"FileCode":"PRJCODE","DataSource":"工程编号"},)"
    R"({"FileCode":"CONSUNIT","DataSource":"建设单位"},{"FileCode":"TUBIE","DataSource":"专业"},)"
    R"({"FileCode":"PRJNAME","DataSource":"工程名称二"}])";
constexpr const char* kPrnSet =
    R"([{"ParaKey":"T0_BlockName","ParaValue":"TK-A"},{"ParaKey":"LBExtTKLeft","ParaValue":"25"},)"
    R"({"ParaKey":"lbexttkup","ParaValue":"ignored"},{"ParaKey":"LBExtTKUp","ParaValue":"5"}])";
constexpr const char* kDocFtp = R"({"FileBucketCHName":"标准库"})";
constexpr const char* kTkDir = R"({"DisplayPath":"/标准文档/图框"})";
constexpr const char* kTmpDir = R"({"DisplayPath":"/标准文档/模板"})";

class FileProjectTest : public download::testing::CProgressTest {
 public:
  void SetUp() override {
    CProgressTest::SetUp();
    TheApp().UpdateSession([&](SessionValues& session) {
      session.m_strWorkFolder = (m_desktop.folder() / "work").string();
    });
  }
  void TearDown() override {
    TheApp().UpdateSession([](SessionValues& session) { session.m_strWorkFolder.clear(); });
  }

  bool Call(const std::vector<web::Value>& arguments) {
    std::string exception;
    web::Value retval;
    return m_handler.execute("SetCurPrjInfo", arguments, &retval, &exception, {});
  }
  static std::vector<web::Value> Texts(std::initializer_list<std::string> texts) {
    std::vector<web::Value> values;
    for (const std::string& text : texts)
      values.push_back(web::Value::string(text));
    return values;
  }
  static stdfs::path Written() { return GetHandoffFolder() / "CurPrjInfo.ini"; }
  // The written file, the work folder shown as "<work>", against its golden copy.
  void ExpectGolden(const std::string& name) {
    std::string written = testkit::ReadFileBytes(Written());
    const std::string work = TheApp().Session().m_strWorkFolder;
    for (size_t at = work.empty() ? std::string::npos : written.find(work); at != std::string::npos;
         at = written.find(work))
      written.replace(at, work.size(), "<work>");
    const stdfs::path golden =
        stdfs::path(ATELION_SOURCE_DIR) / "client/fileext/testdata" / (name + ".ini");
    if (std::getenv("ATELION_UPDATE_GOLDEN"))
      std::ofstream(golden, std::ios::binary) << written;
    EXPECT_EQ(written, testkit::ReadFileBytes(golden)) << name;
  }

  FileV8Handler m_handler{TheApp()};
};

TEST_F(FileProjectTest, TheHandOffFileMatchesItsGoldenCopy) {
  const struct {
    const char* golden;
    std::vector<web::Value> arguments;
  } cases[] = {
      // The last PRJNAME wins; codes and keys of another case are ignored; no DRAWSCALE.
      {"curprj_labels", Texts({kPrjInfo, kStandSet, kPrnSet, kDocFtp, kTkDir, kTmpDir})},
      // Five arguments: the default template folder. Lists that are no JSON set nothing,
      // and what the project record carries itself stays.
      {"curprj_default_folder",
       Texts(
           {R"({"PMName":"滨江花园","LBDrawScale":"1:100","FTPInfo":{"FileBucketCHName":"项目库"}})",
            "not json", "[", kDocFtp, "{}"})},
      // The extension text passes an undefined sixth: the bucket alone.
      {"curprj_undefined_folder",
       {web::Value::string(kPrjInfo), web::Value::string("[]"), web::Value::string("[]"),
        web::Value::string(kDocFtp), web::Value::string(kTkDir), web::Value()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    EXPECT_TRUE(Call(c.arguments));
    ExpectGolden(c.golden);
  }
}

TEST_F(FileProjectTest, WithoutAWorkFolderTheProjectPathIsLeftOut) {
  TheApp().UpdateSession([](SessionValues& session) { session.m_strWorkFolder.clear(); });
  m_user.answer("尚未设定工作文件夹，是否现在设定？", ui::IDNO);
  EXPECT_TRUE(Call(Texts({kPrjInfo, "[]", "[]", kDocFtp, kTkDir, kTmpDir})));
  ExpectGolden("curprj_no_work_folder");
}

TEST_F(FileProjectTest, AMissingProjectOrDocumentStoreLeavesTheOldFile) {
  ASSERT_TRUE(Call(Texts({kPrjInfo, kStandSet, kPrnSet, kDocFtp, kTkDir, kTmpDir})));
  const std::string before = testkit::ReadFileBytes(Written());
  for (const char* missing : {"", "\"\"", "null"}) {
    SCOPED_TRACE(missing);
    EXPECT_FALSE(Call(Texts({missing, "[]", "[]", kDocFtp, kTkDir, kTmpDir})));
    EXPECT_FALSE(Call(Texts({kPrjInfo, "[]", "[]", missing, kTkDir, kTmpDir})));
    EXPECT_EQ(testkit::ReadFileBytes(Written()), before);
  }
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(FileProjectTest, AFileThatCannotBeWrittenIsToldAndStaysAsItWas) {
  ASSERT_TRUE(Call(Texts({kPrjInfo, kStandSet, kPrnSet, kDocFtp, kTkDir, kTmpDir})));
  const std::string before = testkit::ReadFileBytes(Written());
  ASSERT_TRUE(platform::fs::set_read_only(Written(), true).ok());
  m_user.answer_containing("CurPrjInfo.ini", ui::IDOK);
  EXPECT_TRUE(Call(Texts({kPrjInfo, "[]", "[]", kDocFtp, kTkDir, kTmpDir})));
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find(Written().string()), std::string::npos) << BoxTexts()[0];
  EXPECT_EQ(testkit::ReadFileBytes(Written()), before);
}

}  // namespace
}  // namespace fileext
