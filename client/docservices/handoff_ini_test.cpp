/*
 * Runs the INI writers on sample records and checks the files they leave in the hand-off folder.
 * Some checks compare whole files with golden copies byte for byte; others read single keys back
 * through the profile functions. The files are the only link between a writer and a check, so a
 * writer must run before the reads that look at its file.
 */
#include "client/docservices/handoff_ini.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "client/transfer/oss_file_info.h"
#include "client/transfer/stored_password.h"
#include "client/webapi/json_text.h"
#include "platform/fs/test_folder.h"
#include "platform/profile/profile.h"

namespace {

// Binary mode keeps line ends and code page bytes as they were written. A file that cannot be
// opened reads as an empty text.
std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::filesystem::path TestData(const std::string& name) {
  return std::filesystem::path(ATELION_SOURCE_DIR) / "client/docservices/testdata" / name;
}

// Compares a written hand-off file with its golden copy, byte for byte.
void ExpectGolden(const char* name) {
  std::string written = ReadBytes(GetHandoffFolder() / name);
  // With the variable set to any value, the golden copy in the source tree is overwritten first,
  // and the comparison below then reads that new copy. The temporary stream closes at the end of
  // its statement, so the bytes are on file before they are read again.
  if (std::getenv("ATELION_UPDATE_GOLDEN"))
    std::ofstream(TestData(name), std::ios::binary) << written;
  EXPECT_EQ(written, ReadBytes(TestData(name))) << name;
}

// GoogleTest builds a new fixture for each test, so the sample records are parsed afresh and a
// change to pages_ in one test does not reach another.
class HandoffIniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running on records that were not parsed.
    ASSERT_TRUE(ParseJsonText(ReadBytes(TestData("handoff_pages.json")), pages_));
  }
  std::string Read(const char* name, const char* section, const char* key) {
    // The default text tells a key that is absent from one that is there but empty, a difference
    // the writers make on purpose.
    return platform::profile::get_string(GetHandoffFolder() / name, section, key, "<missing>",
                                         2048);
  }

  platform::fs::TestFolder folder_;
  Json::Value pages_;
};

TEST_F(HandoffIniTest, WritersGiveTheGoldenFiles) {
  WriteCurPrjInfoIni(pages_["PrjInfo"]);
  WriteDwgCheckSetIni(pages_["StandardCheck"], pages_["SignPara"]);
  WriteRefRelationIni(pages_["RefRelationInfo"], 9);
  WriteLayersInfoIni(pages_["LayersInfo"]);
  WriteCmdSetIni(pages_["PrintParameter"], pages_["PrjInfo"]);
  WriteDwgGetMsgIni("D:\\工程\\一层平面.dwg", 101, 7, -1);
  // TmpCmdData.ini is not in this list because its protected password changes with each write; it
  // has a test of its own below.
  for (const char* name : {"CurPrjInfo.ini", "DwgCheckSet.ini", "TmpRefRelation.ini",
                           "TmpLayersInfo.ini", "TmpCmdSet.ini", "TmpDwgGetMsgData.ini"}) {
    ExpectGolden(name);
  }
}

TEST_F(HandoffIniTest, ThePlugInReadsBackWhatWasMeant) {
  WriteCurPrjInfoIni(pages_["PrjInfo"]);
  EXPECT_EQ(Read("CurPrjInfo.ini", "PrjInfo", "ConstructionUnit"), "某某建设集团");
  EXPECT_EQ(Read("CurPrjInfo.ini", "PrjInfo", "LBPMName2"),
            "<missing>");  // empty labels are left out
  EXPECT_EQ(Read("CurPrjInfo.ini", "PrjInfo", "PrjNowPath"), "<missing>");
  EXPECT_EQ(Read("CurPrjInfo.ini", "PrjInfo", "StandTempPath"), "");  // always written
  EXPECT_EQ(Read("CurPrjInfo.ini", "PrjInfo", "LBCrNameNum"), "8");

  WriteDwgCheckSetIni(pages_["StandardCheck"], pages_["SignPara"]);
  EXPECT_EQ(Read("DwgCheckSet.ini", "DwgCheck", "ArName"), "图名|图号");
  EXPECT_EQ(Read("DwgCheckSet.ini", "DwgCheck", "ArWidth"), "60|40");
  EXPECT_EQ(Read("DwgCheckSet.ini", "DwgCheck", "ArShow"), "1|0");
  EXPECT_EQ(Read("DwgCheckSet.ini", "DwgCheck", "ArMust"), "0|1");
  EXPECT_EQ(Read("DwgCheckSet.ini", "SignPara", "SnLabel"), "设计|校对");

  WriteRefRelationIni(pages_["RefRelationInfo"], 9);
  EXPECT_EQ(Read("TmpRefRelation.ini", "Layers", "Count"), "3");
  EXPECT_EQ(Read("TmpRefRelation.ini", "Layers", "SPID1"), "4");
  EXPECT_EQ(Read("TmpRefRelation.ini", "Layers", "SPID2"), "0");
  // Layer 0 carries the closed text and gives "0"; any other value gives "1", as for layer 2.
  EXPECT_EQ(Read("TmpRefRelation.ini", "Layers", "LYSS0"), "0");
  EXPECT_EQ(Read("TmpRefRelation.ini", "Layers", "LYSS2"), "1");

  WriteCmdSetIni(pages_["PrintParameter"], pages_["PrjInfo"]);
  EXPECT_EQ(Read("TmpCmdSet.ini", "PlotCheck", "DefPdfDriver"), "DWG To PDF.pc3");  // the later one
}

TEST_F(HandoffIniTest, NoArraysStillWriteTheCounts) {
  // A string, a null and an object stand for the kinds of value that are not arrays. The keys must
  // still be there with an empty value or "0", not missing.
  WriteDwgCheckSetIni(Json::Value("not an array"), Json::Value());
  WriteLayersInfoIni(Json::Value(Json::objectValue));
  EXPECT_EQ(Read("DwgCheckSet.ini", "DwgCheck", "ArName"), "");
  EXPECT_EQ(Read("DwgCheckSet.ini", "SignPara", "SnCode"), "");
  EXPECT_EQ(Read("TmpLayersInfo.ini", "Layers", "Count"), "0");
}

// Values that the writer takes from the first record are the same in all of them; names, paths and
// file ids differ, so a mix-up between drawings shows. Index 0 gives file number 1 with id 100.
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
    f.m_strServer = "MTI3LjAuMC4x";
    f.m_strUserId = "dXNlcg==";
    f.m_strPassword = "cGFzcw==";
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
  WriteCmdDataIni(42, Drawings(3));
  std::filesystem::path file = GetHandoffFolder() / "TmpCmdData.ini";
  std::string stored = Read("TmpCmdData.ini", "CmdData", "UserPass");
  // The two checks belong together: the stored text gives the password back, yet is not the
  // password itself.
  EXPECT_EQ(UnprotectStoredPassword(stored), "cGFzcw==");
  EXPECT_NE(stored, "cGFzcw==");
  EXPECT_EQ(Read("TmpCmdData.ini", "CmdData", "FN0"), "<missing>");
  EXPECT_EQ(Read("TmpCmdData.ini", "CmdData", "LF3"), "D:\\工程\\图3.dwg");

  // The golden file holds every key but the protected password, which differs at each write.
  std::string bytes = ReadBytes(file);
  size_t at = bytes.find("UserPass=");
  ASSERT_NE(at, std::string::npos);
  // Replaces the text from "UserPass=" up to the line's end with a fixed one, so that the rest can
  // be compared byte for byte. The assertion above must come first, since replace throws when the
  // position is npos.
  bytes.replace(at, bytes.find("\r\n", at) - at, "UserPass=<protected>");
  std::string golden = ReadBytes(TestData("TmpCmdData.ini"));
  if (std::getenv("ATELION_UPDATE_GOLDEN"))
    std::ofstream(TestData("TmpCmdData.ini"), std::ios::binary) << bytes;
  EXPECT_EQ(bytes, ReadBytes(TestData("TmpCmdData.ini")));

  // A second run with fewer drawings leaves nothing of the first.
  WriteCmdDataIni(41, Drawings(1));
  EXPECT_EQ(Read("TmpCmdData.ini", "CmdData", "FileCount"), "1");
  // The first run wrote FN2, so this fails if the writer updates the old file instead of starting
  // a new one.
  EXPECT_EQ(Read("TmpCmdData.ini", "CmdData", "FN2"), "<missing>");

  // No drawings: the old file goes and none takes its place.
  WriteCmdDataIni(41, {});
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
