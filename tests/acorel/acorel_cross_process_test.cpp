// The plug-in in a cadhost started through "acad.exe" with a drawing, as the client starts
// it, and the client in this process: its hand-off file, its records through the real
// CWorkOperate, and the notices its frame receives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cadplugin/core/drawing/xref_info.h"
#include "cadplugin/core/testing/core_test_fixture.h"
#include "client/handoff/cad_windows.h"
#include "client/handoff/handoff_ini.h"
#include "client/handoff/work_operate.h"
#include "common/handoff/codes.h"
#include "compare/engine/test_support.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/fs/folders.h"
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
// The palette takes over the hand-off file at its first-page timer (2 s after start).
constexpr int kTakeOverTimeoutMs = 30000;
constexpr int kNoticeTimeoutMs = 20000;

using AcorelCrossProcessTest = acorel_tests::AcorelClientFixture;

TEST_F(AcorelCrossProcessTest, TheClientsDrawingRecordsAndNoticesTravelBothWays) {
  const auto first = work_ / "first.dwg";
  const auto sheets = work_ / "sheets.dwg";
  cad::testing::make_drawing(first);
  ASSERT_TRUE(acorel::testing::MakeLayoutDrawing(sheets));
  ASSERT_TRUE(WriteDwgGetMsgIni(first.string(), 5, 6, 31).ok());

  const auto rules = work_ / "user.rules";
  std::ofstream(rules) << "box 图库控件没有注册成功，请手动重新注册！ => IDOK\n"
                          "box-containing 是否立即打开对比文件进行浏览 => IDNO\n";
  socket_ = work_ / "cadhost.sock";
  ::setenv("CADHOST_CONTROL", socket_.c_str(), 1);
  auto started = testkit::ChildProcess::Start((install_ / "acad.exe").string(),
                                              {"--user", rules.string(), first.string()});
  ::unsetenv("CADHOST_CONTROL");
  ASSERT_TRUE(started.ok());
  testkit::ChildProcess host = std::move(started).value();

  win::Hwnd palette = win::kNoWindow;
  ASSERT_TRUE(PumpUntil(
      [&] {
        palette = GetCadCommandWindow();
        return palette != win::kNoWindow && std::filesystem::exists(socket_);
      },
      kHostStartTimeoutMs));
  handoff::CWorkOperate operate(palette, frame_);

  // The started drawing is taken over with its ids, and the file is gone.
  ASSERT_TRUE(PumpUntil([&] { return !std::filesystem::exists(handoff_ / "TmpDwgGetMsgData.ini"); },
                        kTakeOverTimeoutMs));
  EXPECT_EQ(operate.GetDwgDirId(), 31);
  struct Query {
    int tool;
    win::LResult answer;
  } queries[] = {{WORK_CMD_DWG_CHECK, 1}, {WORK_CMD_BATCH_PLOT, 1}, {WORK_CMD_EDIT_TQ, 1}, {0, 1}};
  for (const Query& q : queries) {
    SCOPED_TRACE(q.tool);
    EXPECT_EQ(operate.QueryState(q.tool), q.answer);
  }

  // A second drawing on its layout and window; the first again, in other letter case.
  ASSERT_TRUE(operate.OpenDwg(sheets.string(), 7, 6, 32, "Layout1,0,0,420,297"));
  // Any record within the 500 ms would replace the deferred opening: the test waits by
  // typing, not by asking.
  ASSERT_TRUE(PumpUntil([&] { return Type("TILEMODE\n\n").find("<0>") != std::string::npos; },
                        kNoticeTimeoutMs));
  EXPECT_EQ(operate.GetDwgDirId(), 32);
  std::string upper = first.string();
  upper.replace(upper.size() - 9, 9, "FIRST.DWG");
  ASSERT_TRUE(operate.OpenDwg(upper, 5, 6, 99));
  ASSERT_TRUE(PumpUntil([&] { return Type("TILEMODE\n\n").find("<1>") != std::string::npos; },
                        kNoticeTimeoutMs));
  EXPECT_EQ(operate.GetDwgDirId(), 31) << "activated, with the ids it was first given";

  // A save reports the synchronised table; a close of the drawing saved last is reported.
  EXPECT_NE(Type("QSAVE\n").find("QSAVE"), std::string::npos);
  ASSERT_TRUE(PumpUntil([&] { return !notices_.empty(); }, kNoticeTimeoutMs));
  EXPECT_EQ(notices_, std::vector<int>{PLUGIN_NOTIFY_XREF_SAVED});
  EXPECT_EQ(testkit::ReadFileBytes(handoff_ / "TmpDwgXrefData.ini"),
            "[CmdData]\r\nDwgFile=" + first.string() + "\r\nXrefCount=0\r\n");
  cad::testing::CommandRun audited =
      cad::testing::run_command(cad::testing::python() +
                                "-c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
                                "print(d.rootdict['TLDCXREF']['TLDCXREFINFO'].dxftype())\" '" +
                                first.string() + "'");
  EXPECT_EQ(audited.output, "XRECORD\n");

  // Kelvane compares two drawings (the person declines to browse them).
  const auto a = work_ / "a.dwg";
  const auto b = work_ / "b.dwg";
  std::filesystem::copy_file(compare::testing::PairFixture("a.dwg"), a);
  std::filesystem::copy_file(compare::testing::PairFixture("b.dwg"), b);
  ASSERT_TRUE(operate.CompareDwg(a.string(), b.string()));
  ASSERT_TRUE(PumpUntil(
      [&] {
        return testkit::ReadFileBytes(rules.string() + ".transcript")
                   .find("是否立即打开对比文件进行浏览") != std::string::npos;
      },
      kNoticeTimeoutMs))
      << testkit::ReadFileBytes(rules.string() + ".transcript");

  Type("CLOSE\n");
  ASSERT_TRUE(PumpUntil([&] { return notices_.size() == 2; }, kNoticeTimeoutMs));
  EXPECT_EQ(notices_.back(), PLUGIN_NOTIFY_DWG_CLOSED);
  EXPECT_EQ(testkit::ReadFileBytes(handoff_ / "TmpDwgBackData.ini"),
            "[CmdData]\r\nClosedDwgFile=" + first.string() + "\r\n");

  Type("QUIT\n");
  EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0);
  EXPECT_EQ(testkit::ReadFileBytes(rules.string() + ".transcript").find("unexpected"),
            std::string::npos)
      << testkit::ReadFileBytes(rules.string() + ".transcript");
}

}  // namespace
