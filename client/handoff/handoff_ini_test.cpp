/*
 * Runs the hand-off writers on the page values of one JSON file and judges the INI files they
 * leave behind. Some tests compare whole files with golden copies, others read single keys back
 * through the profile functions, and the command file is also read back through
 * ReadCheckDoneCmdData. The fixture parses the page values anew for each test, and a test must run
 * a writer before it reads that writer's file. The last test makes a write fail and checks that
 * the earlier content is still there.
 */
#include "client/handoff/handoff_ini.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "client/handoff/plugin_notice_files.h"
#include "client/transfer/oss_file_info.h"
#include "client/transfer/stored_password.h"
#include "common/json/json_text.h"
#include "platform/fs/attributes.h"
#include "platform/fs/test_folder.h"
#include "platform/profile/profile.h"
#include "testkit/file_bytes.h"

namespace {

// The path starts at ATELION_SOURCE_DIR, so a run that refreshes the golden copies writes them
// under that same folder.
std::filesystem::path TestData(const std::string& name) {
  return std::filesystem::path(ATELION_SOURCE_DIR) / "client/handoff/testdata" / name;
}

// Compares a written hand-off file with its golden copy, byte for byte.
void ExpectGolden(const char* name) {
  std::string written = testkit::ReadFileBytes(GetHandoffFolder() / name);
  // With the variable set, the golden copy is overwritten first and the comparison below then
  // reads the same bytes back. Such a run passes whatever the writer gave, so the changed golden
  // file has to be looked at by hand. Binary mode keeps the CR LF line ends as written.
  if (std::getenv("ATELION_UPDATE_GOLDEN"))
    std::ofstream(TestData(name), std::ios::binary) << written;
  EXPECT_EQ(written, testkit::ReadFileBytes(TestData(name))) << name;
}

class HandoffIniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps gtest from running the test body, so no test works on half-parsed
    // page values.
    ASSERT_TRUE(ParseJsonText(testkit::ReadFileBytes(TestData("handoff_pages.json")), pages_));
  }
  // The fallback "<missing>" tells a key that is absent from one that is present with an empty
  // value, which reads as "". Several expectations below depend on that difference.
  std::string Read(const char* name, const char* section, const char* key) {
    return platform::profile::get_string(GetHandoffFolder() / name, section, key, "<missing>",
                                         2048);
  }

  platform::fs::TestFolder folder_;
  Json::Value pages_;
};

// A writer that fails ends the test at once, while ExpectGolden only records a difference, so one
// run reports every file that differs. TmpCmdData.ini is not in the list because its protected
// password changes at each write; it has its own test.
TEST_F(HandoffIniTest, WritersGiveTheGoldenFiles) {
  ASSERT_TRUE(WriteCurPrjInfoIni(pages_["PrjInfo"]).ok());
  ASSERT_TRUE(WriteDwgCheckSetIni(pages_["StandardCheck"], pages_["SignPara"]).ok());
  ASSERT_TRUE(WriteRefRelationIni(pages_["RefRelationInfo"], 9).ok());
  ASSERT_TRUE(WriteLayersInfoIni(pages_["LayersInfo"]).ok());
  ASSERT_TRUE(WriteCmdSetIni(pages_["PrintParameter"], pages_["PrjInfo"]).ok());
  ASSERT_TRUE(WriteDwgGetMsgIni("D:\\工程\\一层平面.dwg", 101, 7, -1).ok());
  for (const char* name : {"CurPrjInfo.ini", "DwgCheckSet.ini", "TmpRefRelation.ini",
                           "TmpLayersInfo.ini", "TmpCmdSet.ini", "TmpDwgGetMsgData.ini"}) {
    ExpectGolden(name);
  }
}

TEST_F(HandoffIniTest, ThePlugInReadsBackWhatWasMeant) {
  ASSERT_TRUE(WriteCurPrjInfoIni(pages_["PrjInfo"]).ok());
  EXPECT_EQ(Read("CurPrjInfo.ini", "PrjInfo", "ConstructionUnit"), "某某建设集团");
  EXPECT_EQ(Read("CurPrjInfo.ini", "PrjInfo", "LBPMName2"),
            "<missing>");  // empty labels are left out
  EXPECT_EQ(Read("CurPrjInfo.ini", "PrjInfo", "PrjNowPath"), "<missing>");
  EXPECT_EQ(Read("CurPrjInfo.ini", "PrjInfo", "StandTempPath"), "");  // always written
  EXPECT_EQ(Read("CurPrjInfo.ini", "PrjInfo", "LBCrNameNum"), "8");

  ASSERT_TRUE(WriteDwgCheckSetIni(pages_["StandardCheck"], pages_["SignPara"]).ok());
  // The column lists run in parallel and are joined with '|'. Position one is 图名 with width 60,
  // shown 1 and must 0; position two is 图号 with 40, 0 and 1. An element dropped from one list
  // alone would shift the values of the columns after it.
  EXPECT_EQ(Read("DwgCheckSet.ini", "DwgCheck", "ArName"), "图名|图号");
  EXPECT_EQ(Read("DwgCheckSet.ini", "DwgCheck", "ArWidth"), "60|40");
  EXPECT_EQ(Read("DwgCheckSet.ini", "DwgCheck", "ArShow"), "1|0");
  EXPECT_EQ(Read("DwgCheckSet.ini", "DwgCheck", "ArMust"), "0|1");
  EXPECT_EQ(Read("DwgCheckSet.ini", "SignPara", "SnLabel"), "设计|校对");

  ASSERT_TRUE(WriteRefRelationIni(pages_["RefRelationInfo"], 9).ok());
  // These entries are numbered from 0, so a Count of 3 means the keys end in 0, 1 and 2. The
  // drawings of the command file are numbered from 1.
  EXPECT_EQ(Read("TmpRefRelation.ini", "Layers", "Count"), "3");
  EXPECT_EQ(Read("TmpRefRelation.ini", "Layers", "SPID1"), "4");
  EXPECT_EQ(Read("TmpRefRelation.ini", "Layers", "SPID2"), "0");
  EXPECT_EQ(Read("TmpRefRelation.ini", "Layers", "LYSS0"), "0");
  EXPECT_EQ(Read("TmpRefRelation.ini", "Layers", "LYSS2"), "1");

  ASSERT_TRUE(WriteCmdSetIni(pages_["PrintParameter"], pages_["PrjInfo"]).ok());
  EXPECT_EQ(Read("TmpCmdSet.ini", "PlotCheck", "DefPdfDriver"), "DWG To PDF.pc3");  // the later one
}

// A string, a null value and an object without the list all count as no elements. The keys must
// still be there, so the expected values are "" and "0" rather than "<missing>".
TEST_F(HandoffIniTest, NoArraysStillWriteTheCounts) {
  ASSERT_TRUE(WriteDwgCheckSetIni(Json::Value("not an array"), Json::Value()).ok());
  ASSERT_TRUE(WriteLayersInfoIni(Json::Value(Json::objectValue)).ok());
  EXPECT_EQ(Read("DwgCheckSet.ini", "DwgCheck", "ArName"), "");
  EXPECT_EQ(Read("DwgCheckSet.ini", "SignPara", "SnCode"), "");
  EXPECT_EQ(Read("TmpLayersInfo.ini", "Layers", "Count"), "0");
}

// The records differ in name, paths and file id only, since the writer takes the transfer values
// from the first one. The index starts at 0 and the names at 1: the third record is 图3.dwg with id
// 102.
std::vector<OSSFileInfo> Drawings(size_t count) {
  std::vector<OSSFileInfo> files(count);
  for (size_t i = 0; i < count; ++i) {
    OSSFileInfo& f = files[i];
    f.m_nTransferType = 1;
    f.m_nDirId = 31;
    f.m_nPrjId = 7;
    f.m_nServerId = 2;
    f.m_nServerPort = 21;
    f.m_strEngineService = "http://127.0.0.1/es";
    f.m_strServer = ServerText::AsSent(platform::text::Base64Text("MTI3LjAuMC4x"));
    f.m_strUserId = ServerText::AsSent(platform::text::Base64Text("dXNlcg=="));
    f.m_strPassword = ServerText::AsSent(platform::text::Base64Text("cGFzcw=="));
    f.m_strOwnerUserId = "5";
    f.m_strFileName = "图" + std::to_string(i + 1) + ".dwg";
    f.m_strLocalPath = "D:\\工程\\图" + std::to_string(i + 1) + ".dwg";
    f.m_strRemotePath = "/p/" + std::to_string(i + 1) + ".dwg";
    f.m_nFileId = 100 + static_cast<int32_t>(i);
    f.m_nFileVer = 3;
  }
  return files;
}

TEST_F(HandoffIniTest, CmdDataHoldsTheDrawingsAndTheProtectedPassword) {
  ASSERT_TRUE(WriteCmdDataIni(42, Drawings(3)).ok());
  std::filesystem::path file = GetHandoffFolder() / "TmpCmdData.ini";
  std::string stored = Read("TmpCmdData.ini", "CmdData", "UserPass");
  // Removing the protection gives the base64 text, not the plain password. The next check makes
  // sure that this text was not simply stored as it is.
  EXPECT_EQ(UnprotectStoredPassword(stored), "cGFzcw==");
  EXPECT_NE(stored, "cGFzcw==");
  EXPECT_EQ(Read("TmpCmdData.ini", "CmdData", "FN0"), "<missing>");
  EXPECT_EQ(Read("TmpCmdData.ini", "CmdData", "LF3"), "D:\\工程\\图3.dwg");

  // The golden file holds every key but the protected password, which differs at each write.
  std::string bytes = testkit::ReadFileBytes(file);
  size_t at = bytes.find("UserPass=");
  ASSERT_NE(at, std::string::npos);
  // The value is replaced from its key up to the line end, so every other byte still takes part in
  // the comparison. A refreshed golden file gets this masked text too.
  bytes.replace(at, bytes.find("\r\n", at) - at, "UserPass=<protected>");
  std::string golden = testkit::ReadFileBytes(TestData("TmpCmdData.ini"));
  if (std::getenv("ATELION_UPDATE_GOLDEN"))
    std::ofstream(TestData("TmpCmdData.ini"), std::ios::binary) << bytes;
  EXPECT_EQ(bytes, testkit::ReadFileBytes(TestData("TmpCmdData.ini")));

  // A second run with fewer drawings leaves nothing of the first.
  ASSERT_TRUE(WriteCmdDataIni(41, Drawings(1)).ok());
  // Writing key by key into the old file would leave FN2 and FN3 of the three-drawing run behind;
  // replacing the whole file does not.
  EXPECT_EQ(Read("TmpCmdData.ini", "CmdData", "FileCount"), "1");
  EXPECT_EQ(Read("TmpCmdData.ini", "CmdData", "FN2"), "<missing>");

  // No drawings: the old file goes and none takes its place.
  ASSERT_TRUE(WriteCmdDataIni(41, {}).ok());
  EXPECT_FALSE(std::filesystem::exists(file));
}

// Server, user and password go in the page's form, whichever form the records hold them
// in; the client reads them back decoded with the plug-in's results.
TEST_F(HandoffIniTest, CmdDataServerTextsAreThePagesAndReadBackDecoded) {
  // The same three values as in Drawings, held in plain form this time. Both passes of the loop
  // must therefore give identical keys.
  std::vector<OSSFileInfo> monitored = Drawings(1);
  monitored[0].m_strServer = ServerText::Plain("127.0.0.1");
  monitored[0].m_strUserId = ServerText::Plain("user");
  monitored[0].m_strPassword = ServerText::Plain("pass");
  for (const std::vector<OSSFileInfo>& files : {Drawings(1), monitored}) {
    SCOPED_TRACE(files[0].m_strServer.is_sent() ? "as sent" : "plain");
    ASSERT_TRUE(WriteCmdDataIni(41, files).ok());
    EXPECT_EQ(Read("TmpCmdData.ini", "CmdData", "FileServer"), "MTI3LjAuMC4x");
    EXPECT_EQ(Read("TmpCmdData.ini", "CmdData", "UserID"), "dXNlcg==");
    const std::string stored = Read("TmpCmdData.ini", "CmdData", "UserPass");
    // The search text leaves out the "==" padding, so the password's base64 form is found even
    // inside a longer value.
    EXPECT_EQ(stored.find("cGFzcw"), std::string::npos);
    EXPECT_EQ(UnprotectStoredPassword(stored), "cGFzcw==");
    const CheckDoneCmdData back = ReadCheckDoneCmdData();
    EXPECT_EQ(back.server.strServer, "127.0.0.1");
    EXPECT_EQ(back.server.strUser, "user");
    EXPECT_EQ(back.server.strPassword, "pass");
  }
}

TEST_F(HandoffIniTest, AFileThatCannotBeReplacedFailsTheWriterAndStaysWhole) {
  ASSERT_TRUE(WriteLayersInfoIni(pages_["LayersInfo"]).ok());
  const std::filesystem::path file = GetHandoffFolder() / "TmpLayersInfo.ini";
  const std::string before = testkit::ReadFileBytes(file);
  ASSERT_TRUE(platform::fs::set_read_only(file, true).ok());
  // An empty array would give a Count of 0, so the new content differs from the old and the byte
  // comparison below would notice a partial or completed write.
  platform::Result<void> written = WriteLayersInfoIni(Json::Value(Json::arrayValue));
  ASSERT_FALSE(written.ok());
  EXPECT_TRUE(written.error().is(platform::fs::ERROR_ACCESS_DENIED)) << written.error().message;
  EXPECT_EQ(testkit::ReadFileBytes(file), before);
}

}  // namespace
