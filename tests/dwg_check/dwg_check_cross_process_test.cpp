// The drawing check as the client starts it: the hand-off files and two records 41 from
// this process, the plug-in in a cadhost started through "acad.exe" with one of the two
// drawings open and changed, and the person clicking 应用 and answering the question.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/handoff/cad_windows.h"
#include "client/handoff/work_operate.h"
#include "common/handoff/codes.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/fs/folders.h"
#include "platform/profile/profile.h"
#include "platform/text/case.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"
#include "tests/acorel/acorel_client_fixture.h"

namespace cad = platform::cad;
namespace win = platform::win;

namespace {

constexpr int kHostStartTimeoutMs = 30000;
constexpr int kHostExitTimeoutMs = 30000;
constexpr int kCheckTimeoutMs = 60000;

class DwgCheckCrossProcessTest : public acorel_tests::AcorelClientFixture {
 protected:
  void SetUp() override {
    AcorelClientFixture::SetUp();
    cad::testing::CommandRun made = cad::testing::run_command(
        cad::testing::python() +
        "'" ATELION_SOURCE_DIR "/cadplugin/tools/dwg_check/testdata/make_check_drawings.py' '" +
        work_.string() + "'");
    ASSERT_EQ(made.exit_code, 0) << made.output;
    for (const char* name : {"A", "B"})
      std::filesystem::rename(work_ / (std::string(name) + ".dxf"),
                              work_ / (std::string(name) + ".dwg"));
    Write("TmpCmdSet.ini", "PlotCheck",
          {{"T0_BlockName", "TK_"}, {"TKREF_NAME", "REF"}, {"CheckResultFormat", "{DWGNUM}"}});
    Write("CurPrjInfo.ini", "PrjInfo", {{"LBDrawScale", "比例"}});
    Write("DwgCheckSet.ini", "DwgCheck",
          {{"ArName", "图名|图号|比例"},
           {"ArCode", "DRAWNAME|DRAWCODE|"},
           {"ArWidth", "20|10|8"},
           {"ArMark", "图名|图号|比例"},
           {"ArShow", "1|1|1"},
           {"ArMust", "0|0|0"},
           {"ArFeild", "0|0|0"}});
    Write("DwgCheckSet.ini", "SignPara", {{"SnLabel", "设计"}, {"SnCode", "SJ"}});
    Write("TmpLayersInfo.ini", "Layers", {{"Count", "1"}, {"N0", "WALL"}, {"C0", "1"}});
  }
  void Write(const char* file, const char* section,
             std::initializer_list<std::pair<const char*, std::string>> keys) {
    for (const auto& [key, value] : keys)
      ASSERT_TRUE(platform::profile::write_string(handoff_ / file, section, key, value).ok());
  }
  void WriteDrawingList() {
    Write("TmpCmdData.ini", "CmdData",
          {{"FileCount", "2"},
           {"FN1", "A.dwg"},
           {"LF1", (work_ / "A.dwg").string()},
           {"FD1", "11"},
           {"FV1", "1"},
           {"FN2", "B.dwg"},
           {"LF2", (work_ / "B.dwg").string()},
           {"FD2", "12"},
           {"FV2", "1"}});
  }
  // The host started through "acad.exe" with B open, its output on a pipe.
  testkit::ChildProcess StartHost(const std::string& rules) {
    std::optional<testkit::ChildProcess> host =
        LaunchHost(rules, {(work_ / "B.dwg").string()}, true);
    return std::move(host).value();
  }
  // Reads the host's output until a line holds `text` (ignoring case).
  static bool OutputHas(testkit::ChildProcess& host, const std::string& text) {
    for (;;) {
      platform::Result<std::string> line =
          host.ReadLine(std::chrono::milliseconds(kCheckTimeoutMs));
      if (!line.ok())
        return false;
      if (platform::text::to_upper(line.value()).find(platform::text::to_upper(text)) !=
          std::string::npos)
        return true;
    }
  }
};

TEST_F(DwgCheckCrossProcessTest, ApplyWritesTheResultsAndStartsThePlotManager) {
  WriteDrawingList();
  testkit::ChildProcess host = StartHost(
      "box 在当前图纸中共有[1]处严重错误，是否要跳过错误继续操作？ => IDYES\n"
      "dialog #29278 => click 40047\n");
  win::Hwnd palette = win::kNoWindow;
  ASSERT_TRUE(PumpUntil(
      [&] {
        palette = GetCadCommandWindow();
        return palette != win::kNoWindow && std::filesystem::exists(socket_);
      },
      kHostStartTimeoutMs));
  // The user's own change to the open drawing.
  ASSERT_NE(Type("LTSCALE\n7\n").find("LTSCALE"), std::string::npos);

  handoff::CWorkOperate operate(palette, frame_);
  ASSERT_TRUE(operate.CheckDrawings());
  ASSERT_TRUE(OutputHas(host, "AcorelVantorPlot"));
  // The window closes once the command is on its way.
  EXPECT_TRUE(
      PumpUntil([&] { return operate.QueryState(WORK_CMD_DWG_CHECK) == 1; }, kCheckTimeoutMs))
      << testkit::ReadFileBytes(work_ / "user.rules.transcript");

  // The golden file read back as the client's side would: sections, keys and the JSON.
  cad::testing::CommandRun compared = cad::testing::run_python_code(
      "import configparser, json, sys\n"
      "def read(p):\n"
      "    c = configparser.ConfigParser(interpolation=None)\n"
      "    c.optionxform = str\n"
      "    c.read(p, encoding='gbk')\n"
      "    return {s: dict(c[s]) for s in c.sections()}\n"
      "got, want = read(sys.argv[1]), read(sys.argv[2])\n"
      "print(got == want, [json.loads(got['FDwg12']['SG%d' % i])[0]['Code'] for i in (0, 1)])\n",
      {(handoff_ / "TmpResultData.ini").string(),
       ATELION_SOURCE_DIR "/cadplugin/tools/dwg_check/testdata/check_results.ini"});
  EXPECT_EQ(compared.output, "True ['SJ', 'SJ']\n");
  EXPECT_TRUE(std::filesystem::exists(handoff_ / "TmpCmdData.ini"));

  // B stayed open with the user's change; A, which the check opened, was closed.
  EXPECT_NE(Type("LTSCALE\n\n").find("<7"), std::string::npos);
  Type(cad::testing::kQuitDiscardingChanges);
  EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0);
  const std::string transcript = testkit::ReadFileBytes(work_ / "user.rules.transcript");
  EXPECT_EQ(transcript.find("unexpected"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("严重错误"), std::string::npos) << transcript;
  // One window for the record.
  const size_t first = transcript.find("设计标准检查");
  ASSERT_NE(first, std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("设计标准检查", first + 1), std::string::npos) << transcript;
}

// Two records that come together while the person leaves the window of the first open: the
// second finds the window open when its turn comes and opens none.
TEST_F(DwgCheckCrossProcessTest, ASecondRecordFindsTheFirstWindowOpenAndOpensNone) {
  WriteDrawingList();
  testkit::ChildProcess host = StartHost("");
  win::Hwnd palette = win::kNoWindow;
  ASSERT_TRUE(PumpUntil(
      [&] {
        palette = GetCadCommandWindow();
        return palette != win::kNoWindow && std::filesystem::exists(socket_);
      },
      kHostStartTimeoutMs));
  handoff::CWorkOperate operate(palette, frame_);
  ASSERT_TRUE(operate.CheckDrawings());
  ASSERT_TRUE(operate.CheckDrawings());
  // Both records have had their turn once the window is up: they run one after the other.
  ASSERT_TRUE(
      PumpUntil([&] { return operate.QueryState(WORK_CMD_DWG_CHECK) == 0; }, kCheckTimeoutMs));
  Type(cad::testing::kQuitDiscardingChanges);
  EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0);
  const std::string transcript = testkit::ReadFileBytes(work_ / "user.rules.transcript");
  const size_t first = transcript.find("设计标准检查");
  ASSERT_NE(first, std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("设计标准检查", first + 1), std::string::npos) << transcript;
}

TEST_F(DwgCheckCrossProcessTest, CloseDeletesTheDrawingList) {
  WriteDrawingList();
  testkit::ChildProcess host = StartHost("dialog #29278 => click 2\n");
  win::Hwnd palette = win::kNoWindow;
  ASSERT_TRUE(PumpUntil(
      [&] {
        palette = GetCadCommandWindow();
        return palette != win::kNoWindow && std::filesystem::exists(socket_);
      },
      kHostStartTimeoutMs));
  handoff::CWorkOperate operate(palette, frame_);
  ASSERT_TRUE(operate.CheckDrawings());
  ASSERT_TRUE(PumpUntil([&] { return !std::filesystem::exists(handoff_ / "TmpCmdData.ini"); },
                        kCheckTimeoutMs));
  EXPECT_FALSE(std::filesystem::exists(handoff_ / "TmpResultData.ini"));
  Type("QUIT\n");
  EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0);
}

// The check runs in steps, the host free between them: a request that starts the check
// and sets a variable after it has the variable set before the check has read a drawing,
// and the check goes on to its end after the answer.
TEST_F(DwgCheckCrossProcessTest, TheHostAnswersWhileTheCheckGoesOn) {
  WriteDrawingList();
  testkit::ChildProcess host = StartHost("dialog #29278 => click 2\n");
  ASSERT_TRUE(PumpUntil(
      [&] { return GetCadCommandWindow() != win::kNoWindow && std::filesystem::exists(socket_); },
      kHostStartTimeoutMs));
  const std::string reply = Type("CommandDwgCheck\nLTSCALE\n3\n");
  // A step may come into the reply all the same: where the lines run out the host serves
  // its messages, and on a slow machine the step's timer is due by then.
  const size_t set = reply.find("Enter new value for LTSCALE <1.0>: 3\n");
  ASSERT_NE(set, std::string::npos) << reply;
  EXPECT_GT(reply.find("==识别图框信息"), set) << reply;
  // The check read both drawings after the answer, and 关闭, clicked meanwhile, closed it.
  ASSERT_TRUE(OutputHas(host, "==识别图框信息"));
  ASSERT_TRUE(OutputHas(host, "==获取字体信息"));
  ASSERT_TRUE(OutputHas(host, "==获取字体信息"));  // the second drawing's
  ASSERT_TRUE(PumpUntil([&] { return !std::filesystem::exists(handoff_ / "TmpCmdData.ini"); },
                        kCheckTimeoutMs));
  Type(cad::testing::kQuitDiscardingChanges);
  EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0);
}

}  // namespace
