// Reading "ClientUser.ini", "CurPrjInfo.ini" and "TmpCmdSet.ini", and the printer
// configuration copied beside the host's own.
#include "cadplugin/core/palette/project_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/testing/core_test_fixture.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/fs/folders.h"
#include "testkit/file_bytes.h"

namespace cad = platform::cad;

namespace {

// Gives each test a started host with the hand-off folder and the printer folder in place. The
// tests write an ini file with Write, call a loader and look at the module's records or the host's
// transcript.
class ProjectSettingsTest : public acorel::testing::CoreHostFixture {
 protected:
  void SetUp() override {
    CoreHostFixture::SetUp();
    folder_ = platform::fs::atelion_folder();
    std::filesystem::create_directories(folder_);
    // The loader copies into "PMP Files" but does not create it, so the fixture has to.
    printers_ = host_->get_env("PrinterConfigDir");
    std::filesystem::create_directories(printers_ / "PMP Files");
  }
  // The stream is a temporary and closes at the end of the statement, so the loader that follows
  // reads the complete text; an earlier file of that name is replaced.
  void Write(const char* name, const std::string& text) { std::ofstream(folder_ / name) << text; }

  std::filesystem::path folder_;
  std::filesystem::path printers_;
};

TEST_F(ProjectSettingsTest, ProjectLabelsAreCutAndLineWidthsHeldAtEight) {
  // No file has been written yet, which covers the missing-file answer.
  EXPECT_FALSE(LoadCurPrjInfo(*module_));
  module_->client.WorkPath = "/w";
  module_->client.LoginName = "u1";
  // Below the floor, not a number, above the floor, empty, and beyond the int range; only "12" is
  // kept as given.
  struct Case {
    const char* crNameNum;
    int expected;
  } cases[] = {{"5", 8}, {"x", 8}, {"12", 12}, {"", 8}, {"99999999999", 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.crNameNum);
    // The file is rewritten for each width, while the label and the paths stay the same, so one
    // check of them after the loop is enough.
    Write("CurPrjInfo.ini", std::string("[PrjInfo]\r\nLBPMName=XMMC,XMMC1\r\nLBCrNameNum=") +
                                c.crNameNum + "\r\nStandTKPath=Std/TK\r\nStandTempPath=../x\r\n");
    ASSERT_TRUE(LoadCurPrjInfo(*module_));
    EXPECT_EQ(module_->projectInfo.LBCrNameNum, c.expected);
  }
  EXPECT_EQ(module_->projectInfo.LBPMName, "XMMC");
  EXPECT_EQ(module_->projectInfo.StandTKPath, "/w/u1/Std/TK");
  EXPECT_EQ(module_->projectInfo.StandTempPath, "") << "a part with .. leads out";
}

// Covers both separators, a ".." in the middle of the relative part, a ".." as the user name, a
// drive, and an empty relative part, which yields the user's folder.
TEST_F(ProjectSettingsTest, JoinUserPathRefusesPartsThatLeadOut) {
  struct Case {
    const char* user;
    const char* relative;
    const char* expected;
  } cases[] = {
      {"u1", "Std/TK", "/w/u1/Std/TK"},
      {"u1", "Std\\TK", "/w/u1/Std/TK"},
      {"u1", "a/../../b", ""},
      {"..", "TK", ""},
      {"u1", "D:\\TK", ""},
      {"u1", "", "/w/u1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + " " + c.relative);
    EXPECT_EQ(JoinUserPath("/w", c.user, c.relative), c.expected);
  }
}

TEST_F(ProjectSettingsTest, PlotCheckDefaultsAndDerivedValues) {
  // The fixture wrote no file: the loader answers false, yet its first assignments have already
  // been made.
  EXPECT_FALSE(LoadCmdSetIni(*module_));
  EXPECT_EQ(module_->plotCheck.CreateDwg, "1") << "set before the file is looked for";
  // The doubled backslashes put the two-character sequences into the file, and the loader turns
  // them into CR and LF. AfterPrnToSave=1 stands beside ShowBtnSave=0 to show that the hidden
  // button wins.
  Write("TmpCmdSet.ini",
        "[PlotCheck]\r\nBar2dContent=A\\rB\\nC\r\nHalfPDU=1\r\nShowBtnSave=0\r\n"
        "AfterPrnToSave=1\r\nCreatePlt=1\r\nCreatePdf=yes\r\nTKREF_HEIGHT=2.5\r\n"
        "[PrjInfo]\r\nPMName=P\r\n");
  ASSERT_TRUE(LoadCmdSetIni(*module_));
  const CPlotCheckSettings& s = module_->plotCheck;
  EXPECT_EQ(s.Bar2dContent, "A\rB\nC");
  EXPECT_EQ(s.FileNameTemplet, "{DrawCode}(半成品) {DrawName}");
  EXPECT_EQ(s.AfterPrnToSave, 0);
  EXPECT_TRUE(s.bCreatePlt);
  // "yes" is not the exact text "1".
  EXPECT_FALSE(s.bCreatePdf);
  // The key is absent from a file that exists, so the fallback "0" replaces the "1" set before the
  // file was found.
  EXPECT_EQ(s.CreateDwg, "0");
  EXPECT_EQ(s.ShowSplitFile, "0");
  EXPECT_DOUBLE_EQ(s.TKREF_HEIGHT, 2.5);
  EXPECT_EQ(s.PlotDlgTitle, "多文件批量转换/打印管理器");
  EXPECT_EQ(s.DefPdfDriver, "Tovra PDF");
  EXPECT_EQ(module_->projectInfo.PMName, "P");

  // A section without keys brings every fallback back: HalfPDU is 0 again, so the ordinary
  // template is chosen and nothing of the first file remains.
  Write("TmpCmdSet.ini", "[PlotCheck]\r\n");
  ASSERT_TRUE(LoadCmdSetIni(*module_));
  EXPECT_EQ(module_->plotCheck.Bar2dContent, "标识：%s\r单位:%s\r图名：%s\r图号：%s");
  EXPECT_EQ(module_->plotCheck.FileNameTemplet, "{DrawCode} {DrawName}");
}

TEST_F(ProjectSettingsTest, ThePrinterConfigurationIsCopiedWhenMissingOrOlder) {
  const std::filesystem::path target = printers_ / "Tovra PDF.pc3";
  // No driver is named, so the fallback "Tovra PDF" decides which two files are copied.
  Write("TmpCmdSet.ini", "[PlotCheck]\r\n");
  ASSERT_TRUE(LoadCmdSetIni(*module_));
  ASSERT_TRUE(std::filesystem::exists(target)) << host_->transcript();
  EXPECT_TRUE(std::filesystem::exists(printers_ / "PMP Files" / "Tovra PDF.pmp"));

  // A target as old as or newer than the plug-in's copy is left alone.
  std::ofstream(target) << "mine";
  const std::filesystem::path source = GetModuleFolder() / "plotters/2014/Tovra PDF.pc3";
  struct stat status {};
  ASSERT_EQ(::stat(source.c_str(), &status), 0);
  // Gives the target exactly the source's modification time, the border case: only a strictly
  // newer source overwrites, so "mine" must survive.
  utimbuf same{status.st_mtime, status.st_mtime};
  ASSERT_EQ(::utime(target.c_str(), &same), 0);
  ASSERT_TRUE(LoadCmdSetIni(*module_));
  EXPECT_EQ(testkit::ReadFileBytes(target), "mine");

  // A driver name that leads out of the folders copies nothing and says so.
  host_->clear_transcript();
  Write("TmpCmdSet.ini", "[PlotCheck]\r\nDefPdfDriver=../../evil\r\n");
  // The refused driver name does not fail the load; the other settings are still taken.
  ASSERT_TRUE(LoadCmdSetIni(*module_));
  EXPECT_NE(host_->transcript().find("\n==错误：拷贝打印驱动["), std::string::npos);
  // This is where "../../evil.pc3" would land when followed from the printer folder.
  EXPECT_FALSE(std::filesystem::exists(printers_.parent_path().parent_path() / "evil.pc3"));
}

}  // namespace

namespace {

// "ClientUser.ini": a missing file prints its line, empties the work folder (so every
// drawing counts as the platform's) and leaves the other settings; a file is read whole.
TEST_F(ProjectSettingsTest, AMissingClientUserFileIsToldAndEmptiesOnlyTheWorkFolder) {
  // The cases run in order on one module: "no file" expects the login name and address that the
  // first case loaded. In the last case the file exists, so the missing keys empty all three and
  // nothing is printed.
  struct Case {
    const char* name;
    const char* ini;  // nullptr: no file
    CClientSettings expected;
    bool told;
  } cases[] = {
      {"a file",
       "[Setting]\r\nWorkPath=D:\\Work\r\n[UserInfo]\r\nLoginName=u1\r\n"
       "[UrlInfo]\r\nDwgLib=http://127.0.0.1/lib\r\n",
       {"D:\\Work", "u1", "http://127.0.0.1/lib"},
       false},
      {"no file", nullptr, {"", "u1", "http://127.0.0.1/lib"}, true},
      {"a file without keys", "[Other]\r\n", {"", "", ""}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the file of the case before, without which "no file" would read it again.
    std::filesystem::remove(folder_ / "ClientUser.ini");
    if (c.ini != nullptr)
      Write("ClientUser.ini", c.ini);
    host_->clear_transcript();
    LoadClientUserIni(*module_);
    EXPECT_EQ(module_->client.WorkPath, c.expected.WorkPath);
    EXPECT_EQ(module_->client.LoginName, c.expected.LoginName);
    EXPECT_EQ(module_->client.DwgLib, c.expected.DwgLib);
    // The whole transcript is compared, so a further line would fail the case as well.
    EXPECT_EQ(host_->transcript(), c.told ? "\n错误：没有找到登录信息！\n" : "");
  }
}

}  // namespace
