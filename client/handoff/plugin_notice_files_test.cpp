// The notice files as the plug-in writes them (through the profile functions: code page
// 936, CR LF), read back by the client.
#include "client/handoff/plugin_notice_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "client/handoff/handoff_ini.h"
#include "client/transfer/stored_password.h"
#include "common/handoff/file_names.h"
#include "common/json/json_text.h"
#include "platform/fs/test_folder.h"
#include "platform/profile/profile.h"
#include "platform/profile/read_batch.h"
#include "platform/text/base64.h"
#include "platform/text/encoding.h"

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// Keys are added one at a time to whatever the file already holds: a key written again gets the
// new value and the others stay. A failed ASSERT leaves this helper only, so the calling test goes
// on.
void WriteIni(const char* name, const std::string& section, const Keys& keys) {
  for (const auto& [key, value] : keys)
    ASSERT_TRUE(
        platform::profile::write_string(GetHandoffFolder() / name, section, key, value).ok());
}

// What the page hands over and the client keeps: base64 of the text's ANSI bytes.
std::string Base64Ansi(const std::string& text) {
  // The literals in the tests are UTF-8, so they are converted to ANSI bytes before encoding.
  // Without that step the Chinese user name and password would not come back as expected from the
  // reader.
  return platform::text::base64_encode(platform::text::utf8_to_ansi(text).text);
}

// The JSON writer ends its text with a line feed, which is why the expected strings end with "\n".
std::string Compact(const Json::Value& value) {
  std::string text;
  WriteJsonText(value, text);
  return text;
}

class PluginNoticeFilesTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture object for each test, so each one gets its own folder. The checks
  // for a missing file count on finding no hand-off file from an earlier test.
  platform::fs::TestFolder folder_;
};

TEST_F(PluginNoticeFilesTest, TheCommandFileGivesDecodedServerValuesAndOneRecordPerDrawing) {
  // Has to come before the first WriteIni, as it is the missing file that is tested.
  EXPECT_EQ(ReadCheckDoneCmdData().server.nTransferType, 0) << "no file: nothing to report";
  // The second drawing is incomplete on purpose: RF2 is absent and FV2 is no number. Both must
  // fall back to an empty value without costing the drawing its record.
  WriteIni(kTmpCmdDataIni, "CmdData",
           {{"CmdType", "41"},
            {"NetType", "1"},
            {"CurDirId", "7"},
            {"CurPMId", "5"},
            {"CurFTPId", "9"},
            {"FilePort", "2121"},
            {"EngineService", "http://127.0.0.1/tlweb/api/DesignEngine"},
            {"FileServer", Base64Ansi("127.0.0.1")},
            {"Bucket", ""},
            {"UserID", Base64Ansi("设计")},
            {"UserPass", ProtectStoredPassword(Base64Ansi("秘密pw"))},
            {"OwnerUserId", "42"},
            {"FileCount", "2"},
            {"LF1", "/w/一层.dwg"},
            {"RF1", "/项目/一层.dwg"},
            {"FD1", "101"},
            {"FV1", "3"},
            {"LF2", "/w/b.dwg"},
            {"FD2", "102"},
            {"FV2", "x"}});
  const CheckDoneCmdData data = ReadCheckDoneCmdData();
  EXPECT_EQ(data.server.nTransferType, 1);
  EXPECT_EQ(data.nDirId, 7);
  EXPECT_EQ(data.nPrjId, 5);
  EXPECT_EQ(data.server.nServerId, 9);
  EXPECT_EQ(data.server.nPort, 2121);
  EXPECT_EQ(data.server.strServer, "127.0.0.1");
  EXPECT_EQ(data.server.strUser, "设计");
  // The password went through three steps, ANSI bytes, base64 and protection, and the reader has
  // to undo them in reverse order.
  EXPECT_EQ(data.server.strPassword, "秘密pw");
  EXPECT_EQ(data.strOwnerUserId, "42");
  ASSERT_EQ(data.drawings.size(), 2u);
  EXPECT_EQ(data.drawings[0].m_strLocalPath, "/w/一层.dwg");
  EXPECT_EQ(data.drawings[0].m_strRemotePath, "/项目/一层.dwg");
  EXPECT_EQ(data.drawings[0].m_nFileId, 101);
  EXPECT_EQ(data.drawings[0].m_nFileVer, 3);
  EXPECT_EQ(data.drawings[1].m_strRemotePath, "");
  EXPECT_EQ(data.drawings[1].m_nFileVer, 0) << "no number reads as 0";

  for (const char* count : {"-3", "many", ""}) {
    SCOPED_TRACE(count);
    // Only FileCount changes; NetType is still 1 from the first write. The reader therefore gets
    // past its early return, and it is the count that leaves the list empty.
    WriteIni(kTmpCmdDataIni, "CmdData", {{"FileCount", count}});
    EXPECT_TRUE(ReadCheckDoneCmdData().drawings.empty());
  }
}

TEST_F(PluginNoticeFilesTest, ResultFramesFollowTheKeyRules) {
  OSSFileInfo drawing;
  drawing.m_nFileId = 101;
  drawing.m_nFileVer = 3;
  drawing.m_strRemotePath = "/项目/一层.dwg";
  EXPECT_TRUE(ReadResultFrames(drawing).empty()) << "no file";
  // 2000 characters are more than the 1024 of an ordinary value and fewer than the 4096 of a
  // signature, so the text comes back whole only if SG<j> is read with its own size.
  const std::string signature(2000, 's');
  // Frame 0 is complete except for TKS0, which brings in the default scale. Frame 1 has the gaps:
  // an empty DWG1, a paper size of two parts, and keys that are not there at all.
  WriteIni(kTmpResultDataIni, "FDwg101",
           {{"FCount", "2"},
            {"DN0", "一层平面"},
            {"DC0", "A-01"},
            {"TF0", "1:100"},
            {"BJ0", "布局1"},
            {"PN0", "1"},
            {"KW0", "平面"},
            {"DWG0", "一层平面"},
            {"ED0", "0,0,420,297"},
            {"SS0", "100"},
            {"PAS0", "420,297,1"},
            {"SG0", "签名"},
            {"PDF0", "/w/out/一层平面.pdf"},
            {"DN1", "二层"},
            {"DWG1", ""},
            {"TKS1", "2.0"},
            {"PAS1", "420,297"},
            {"SG1", signature}});
  WriteIni(kTmpResultDataIni, "FDwg102", {{"FCount", "-1"}});
  const std::vector<ResultFrame> frames = ReadResultFrames(drawing);
  ASSERT_EQ(frames.size(), 2u);
  // JsonCpp keeps object members sorted by name, so the expected text is alphabetical, whatever
  // the order in which the reader sets them. Width and height are numbers and print as 420.0 and
  // 297.0; the other values stay texts, PageNum included.
  EXPECT_EQ(
      Compact(frames[0].dwgCol),
      "{\"DrawingCode\":\"A-01\",\"DrawingName\":\"一层平面\",\"DwgHeight\":297.0,"
      "\"DwgSignInfo\":\"签名\",\"DwgWidth\":420.0,\"Extent\":\"0,0,420,297\",\"Keyword\":"
      "\"平面\",\"Layout\":\"布局1\",\"MapsScale\":\"1:100\",\"PDFFTPPath\":\"/项目/Markup/101_3/"
      "一层平面.pdf\",\"PDFFileName\":\"一层平面.pdf\",\"PageNum\":\"1\",\"TKScale\":\"1.0\","
      "\"TKScaleUserInput\":\"100\"}\n");
  EXPECT_EQ(frames[0].strPdfLocalPath, "/w/out/一层平面.pdf");
  EXPECT_EQ(frames[0].strPdfRemotePath, "/项目/Markup/101_3/一层平面.pdf");
  const Json::Value& second = frames[1].dwgCol;
  EXPECT_FALSE(second.isMember("PDFFileName"));
  EXPECT_FALSE(second.isMember("PDFFTPPath"));
  EXPECT_FALSE(second.isMember("DwgWidth")) << "two parts give no size";
  EXPECT_EQ(second["TKScale"].asString(), "2.0");
  EXPECT_EQ(second["DwgSignInfo"].asString(), signature) << "the signature's own limit";
  EXPECT_EQ(frames[1].strPdfRemotePath, "");

  // The same record with another id now reads [FDwg102], whose count of -1 gives no frames
  // although the file exists and its other section has two.
  drawing.m_nFileId = 102;
  EXPECT_TRUE(ReadResultFrames(drawing).empty());
  DeleteResultDataIni();
  EXPECT_FALSE(std::filesystem::exists(GetHandoffFolder() / kTmpResultDataIni));
  DeleteResultDataIni();  // a missing file is no failure
}

TEST_F(PluginNoticeFilesTest, TheReferenceListHoldsThePairsWithIdAndVersion) {
  struct Case {
    const char* name;
    Keys keys;
    std::string text;
  } cases[] = {
      {"XRV2 empty",
       {{"DwgFile", "/w/a.dwg"},
        {"XrefCount", "3"},
        {"XRI1", "11"},
        {"XRV1", "1"},
        {"XRN1", "b.dwg"},
        {"XRI2", "12"},
        {"XRV2", ""},
        {"XRI3", "13"},
        {"XRV3", "4"}},
       "[{\"FileId\":\"11\",\"FileVer\":\"1\"},{\"FileId\":\"13\",\"FileVer\":\"4\"}]\n"},
      {"no references", {{"DwgFile", "/w/a.dwg"}, {"XrefCount", "0"}}, "[]"},
      {"no drawing", {{"DwgFile", ""}, {"XrefCount", "1"}, {"XRI1", "11"}, {"XRV1", "1"}}, "[]"},
  };
  // Must run before the loop, while the file does not exist yet.
  EXPECT_EQ(ReadXrefSavedData().strXrefText, "[]") << "no file";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // WriteIni adds to an existing file, so without the removal the references of the first case
    // would still be there in the next ones.
    std::filesystem::remove(GetHandoffFolder() / kTmpDwgXrefDataIni);
    WriteIni(kTmpDwgXrefDataIni, "CmdData", c.keys);
    const XrefSavedData data = ReadXrefSavedData();
    EXPECT_EQ(data.strXrefText, c.text);
    // Reading the reference list leaves its file in place, unlike TakeClosedDwgFile and
    // TakeUnboundXrefs.
    EXPECT_TRUE(std::filesystem::exists(GetHandoffFolder() / kTmpDwgXrefDataIni));
  }
}

// A damaged count is taken as the bound, as the plug-in's batch manager takes it, and
// each file is parsed once however many entries it is asked for.
TEST_F(PluginNoticeFilesTest, EveryCountIsBoundedAndEachFileParsedOnce) {
  // 4097, the smallest count that has to be cut.
  const std::string over = std::to_string(kMaxNoticeFileCount + 1);
  WriteIni(kTmpCmdDataIni, "CmdData",
           {{"NetType", "1"}, {"FileCount", over}, {"LF1", "/w/a.dwg"}, {"FD1", "101"}});
  WriteIni(kTmpResultDataIni, "FDwg101", {{"FCount", over}, {"DWG0", "一层"}});
  WriteIni(kTmpDwgXrefDataIni, "CmdData",
           {{"DwgFile", "/w/a.dwg"}, {"XrefCount", over}, {"XRI1", "11"}, {"XRV1", "1"}});

  // The writes above may have parsed files as well, so the checks below compare with this starting
  // value and not with 0.
  const size_t parsed = platform::profile::detail::documents_parsed();
  const CheckDoneCmdData data = ReadCheckDoneCmdData();
  // The file describes one drawing only. The other 4095 records come from missing keys and carry
  // empty paths and ids of 0 beside the shared values.
  ASSERT_EQ(data.drawings.size(), static_cast<size_t>(kMaxNoticeFileCount));
  EXPECT_EQ(data.drawings[0].m_strLocalPath, "/w/a.dwg");
  EXPECT_EQ(platform::profile::detail::documents_parsed(), parsed + 1);
  // The first record has file id 101 from FD1, which leads to the section written above, just as
  // the client passes on its own records.
  const std::vector<ResultFrame> frames = ReadResultFrames(data.drawings[0]);
  ASSERT_EQ(frames.size(), static_cast<size_t>(kMaxNoticeFileCount));
  EXPECT_EQ(frames[0].dwgCol["PDFFileName"].asString(), "一层.pdf");
  EXPECT_EQ(platform::profile::detail::documents_parsed(), parsed + 2);
  // All 4096 numbers are looked up, but an empty id or version drops the pair, so one reference is
  // left.
  EXPECT_EQ(ReadXrefSavedData().strXrefText, "[{\"FileId\":\"11\",\"FileVer\":\"1\"}]\n");
  EXPECT_EQ(platform::profile::detail::documents_parsed(), parsed + 3);
}

TEST_F(PluginNoticeFilesTest, TheClosedDrawingFileGoesOnceReadAndTheSpecialtyIsWrittenBack) {
  WriteIni(kTmpDwgBackDataIni, "CmdData", {{"ClosedDwgFile", "/w/一层.dwg"}});
  EXPECT_EQ(TakeClosedDwgFile(), "/w/一层.dwg");
  EXPECT_FALSE(std::filesystem::exists(GetHandoffFolder() / kTmpDwgBackDataIni));
  // The first call deleted the file, so the same closed drawing is not reported twice.
  EXPECT_EQ(TakeClosedDwgFile(), "");

  // The file comes from the client's own writer here and not from WriteIni, so this also checks
  // that writer and reader agree on the key CurrDwgFile.
  ASSERT_TRUE(WriteDwgGetMsgIni("/w/一层.dwg", 101, 7, 3).ok());
  EXPECT_EQ(ReadCurrDwgFile(), "/w/一层.dwg");
  WriteCurrSpecialtyName("建筑");
  const auto file = GetHandoffFolder() / kTmpDwgGetMsgDataIni;
  EXPECT_EQ(platform::profile::get_string(file, "CmdData", "CurrSpealName", "?", 260), "建筑");
  // The answer must be added to the file without replacing it: the file id written before is still
  // there. The fallback "?" would show a lost key.
  EXPECT_EQ(platform::profile::get_string(file, "CmdData", "CurrFileId", "?", 260), "101");
}

}  // namespace
