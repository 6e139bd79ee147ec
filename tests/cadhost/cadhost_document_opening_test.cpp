// Documents reach AutoCAD across real processes: with no palette the client writes the
// hand-off file and the shell starts the registered host with the drawing, which loads
// the client's plug-in (the host's test plug-in built as "Acorel2013-x64.arx"); from
// then on the palette takes every command record, byte for byte.
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/app/atelion_app.h"
#include "client/exchange/document_opening.h"
#include "client/handoff/acad_apps.h"
#include "client/handoff/acad_install_list.h"
#include "client/handoff/cad_windows.h"
#include "client/handoff/handoff_ini.h"
#include "common/handoff/codes.h"
#include "common/handoff/file_names.h"
#include "common/handoff/work_operate_data.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/profile/profile.h"
#include "platform/registry/registry.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"

namespace cad = platform::cad;
namespace reg = platform::registry;
namespace win = platform::win;

namespace {

// One wait covers the whole start: the shell, the host, the plug-in's palette and the control
// socket.
constexpr int kHostStartTimeoutMs = 60000;
constexpr int kHostExitTimeoutMs = 30000;

// Keeps file order, so a caller can compare sequences. rfind with position 0 matches only at the
// line's start: "record" keeps "record 1 param=-1" and drops "init". A file that cannot be opened
// gives an empty vector.
std::vector<std::string> Lines(const std::filesystem::path& path, const std::string& prefix) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0)
      lines.push_back(line);
  return lines;
}

// The process of a window, ended by its id when the test is done with it (the shell
// started it detached: no holder of this test owns it).
class CHostProcess {
 public:
  ~CHostProcess() {
    // The test m_pid > 0 comes first because kill() with pid 0 would signal the test's own process
    // group. Signal 0 sends nothing and only asks whether the process exists.
    if (m_pid > 0 && ::kill(m_pid, 0) == 0) {
      ::kill(m_pid, SIGTERM);
      // SIGTERM gives the host time to end by itself; SIGKILL follows only when it is still there
      // after the timeout. The end is polled because waitpid() works only on children of this
      // process.
      if (!testkit::WaitFor([&] { return ::kill(m_pid, 0) != 0; }, kHostExitTimeoutMs))
        ::kill(m_pid, SIGKILL);
    }
  }
  // Call it once the window exists. An owner left at 0 keeps the holder empty, and the destructor
  // then signals nothing.
  void Adopt(win::Hwnd window) {
    win::ProcessId owner = 0;
    win::get_window_thread_process_id(window, &owner);
    m_pid = static_cast<pid_t>(owner);
  }
  // Also true before Adopt() has stored a process, so waiting on it means something only
  // afterwards.
  bool Ended() const { return m_pid <= 0 || ::kill(m_pid, 0) != 0; }

 private:
  pid_t m_pid = 0;
};

class DocumentOpeningTest : public cad::testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // The client (a 32-bit process) registers its plug-in with the installed host.
    reg::set_system_bitness(reg::Bitness::k64);
    // The process counts as 32-bit only while the installs are listed and the plug-in is
    // registered; everything after that runs as 64-bit again.
    reg::set_process_bitness(reg::Bitness::k32);
    AcadInstallList list;
    ASSERT_EQ(list.Enumerate(), 1);
    ASSERT_EQ(RegisterAcadApps(list), 1);
    reg::set_process_bitness(reg::Bitness::k64);

    win::CreateParams params;
    params.class_name = "AtelionMainFrame";
    params.title = "Nimbrel";
    frame_ = win::create_window(
                 params,
                 [](win::Hwnd, win::Uint, win::WParam, win::LParam) -> win::LResult { return 0; })
                 .value();
    log_ = work_ / "plugin.log";
    socket_ = work_ / "cadhost.sock";
    records_ = work_ / "records";
    std::filesystem::create_directories(records_);
    // The name is not ASCII, so the hand-off file, the host's start and the records are all
    // checked with a multi-byte path.
    drawing_ = work_ / "总图.dwg";
    cad::testing::make_drawing(drawing_);
    CAtelionApp& app = TheApp();
    app.m_hMainWnd = frame_;
    app.UpdateSession([&](SessionValues& session) {
      session.m_strCurCADPath = (install_ / "acad.exe").string();
    });
    app.m_strRequestUrl = drawing_.string();
    // The numbers differ so that a mixed-up field shows. The open record carries file=5 project=6
    // dir=7, its dir being m_nCurSpecialId; the reference record carries dir=8 from m_nCurDirId,
    // with param=3 from the version and arg=2 from m_nCurRefParam.
    app.m_nCurFileId = 5;
    app.m_nCurPrjId = 6;
    app.m_nCurSpecialId = 7;
    app.m_nCurDirId = 8;
    app.m_nCurFileVer = 3;
    app.m_nCurRefParam = 2;
    app.m_strCurExtent = "0,0,420,297";
    // What the shell's start hands on to the host and its plug-in.
    ::setenv("TEST_PLUGIN_LOG", log_.c_str(), 1);
    ::setenv("TEST_PLUGIN_RECORD_DIR", records_.c_str(), 1);
    ::setenv("TEST_PLUGIN_QUERY_ANSWER", "0", 1);
    ::setenv("CADHOST_CONTROL", socket_.c_str(), 1);
  }
  // The environment and the TheApp() object belong to the whole process, so what SetUp put there
  // would otherwise reach the next test.
  void TearDown() override {
    for (const char* name : {"TEST_PLUGIN_LOG", "TEST_PLUGIN_RECORD_DIR",
                             "TEST_PLUGIN_QUERY_ANSWER", "CADHOST_CONTROL"})
      ::unsetenv(name);
    CAtelionApp& app = TheApp();
    app.m_hMainWnd = win::kNoWindow;
    app.UpdateSession([](SessionValues& session) { session.m_strCurCADPath.clear(); });
    app.m_strRequestUrl->clear();
    app.m_strCurExtent->clear();
    HostFixture::TearDown();
  }

  // The record the palette kept as record-<n>.bin.
  std::string Record(int n) const {
    return testkit::ReadFileBytes(records_ / ("record-" + std::to_string(n) + ".bin"));
  }

  win::Hwnd frame_ = win::kNoWindow;
  std::filesystem::path records_;
  std::filesystem::path drawing_;
  std::filesystem::path log_;
  std::filesystem::path socket_;
};

TEST_F(DocumentOpeningTest, TheHostStartsWithTheDrawingAndThePaletteTakesEveryRecord) {
  // Declared ahead of the assertions: an ASSERT that returns early after Adopt() still ends the
  // host through the destructor.
  CHostProcess host;
  // The precondition of the first half: with a palette already up, OpenCurrentFile would send a
  // record instead of starting a host.
  ASSERT_EQ(GetCadCommandWindow(), win::kNoWindow);
  ASSERT_TRUE(OpenCurrentFile(0));
  const auto handoff = GetHandoffFolder() / kTmpDwgGetMsgDataIni;
  auto key = [&](const char* name) {
    return platform::profile::get_string(handoff, "CmdData", name, "<none>", 2048);
  };
  EXPECT_EQ(key("CurrDwgFile"), drawing_.string());
  EXPECT_EQ(key("CurrFileId"), "5");
  EXPECT_EQ(key("CurrPrjId"), "6");
  EXPECT_EQ(key("CurrDirId"), "7");

  win::Hwnd palette = win::kNoWindow;
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        // Both are needed before going on: the palette takes the records, the socket takes
        // TESTWHERE and QUIT.
        palette = GetCadCommandWindow();
        return palette != win::kNoWindow && std::filesystem::exists(socket_);
      },
      kHostStartTimeoutMs));
  host.Adopt(palette);
  // Exactly one "init" and nothing else: the start passed the drawing without sending the palette
  // a record.
  EXPECT_EQ(testkit::ReadFileBytes(log_), "init\n") << "the plug-in was loaded";
  const std::string where = cad::testing::send_control(socket_, "TESTWHERE\n");
  EXPECT_NE(where.find("[where] 总图"), std::string::npos) << where;

  // The layout is empty, the extent is set: the view text is "," + extent.
  ASSERT_TRUE(OpenCurrentFile(0));
  // The comparison below covers the whole struct, so the fields and text bytes not set here must
  // match their defaults too.
  WorkOperateData expected;
  expected.nCmd = WORK_CMD_OPEN_DWG;
  expected.nFileId = 5;
  expected.nPrjId = 6;
  expected.nDirId = 7;
  ASSERT_TRUE(SetRecordText(expected.szPath, drawing_.string()).ok());
  ASSERT_TRUE(SetRecordText(expected.szText, ",0,0,420,297").ok());
  const std::string first = Record(0);
  // The size is asserted first, since memcmp would read past the end of a shorter record.
  ASSERT_EQ(first.size(), sizeof expected);
  EXPECT_EQ(std::memcmp(first.data(), &expected, sizeof expected), 0);

  // This test creates no such file; the path only travels as text in the records.
  const std::string other = (work_ / "b.dwg").string();
  EXPECT_EQ(InsertCurrentFile(), 1);
  EXPECT_EQ(RefCurrentFile(), 1);
  EXPECT_EQ(CompareDwgInCad(drawing_.string(), other), 1);
  EXPECT_EQ(BindXrefsInCad(other), 1);
  // The check window is open (the palette answers 0): the command still goes, the
  // drawings of the earlier run stay in "TmpCmdData.ini".
  OSSFileInfo earlier;
  // Seeds the file with a name that differs from the one sent below, so a rewrite by either tool
  // command would change its bytes.
  earlier.m_strFileName = "earlier.dwg";
  ASSERT_TRUE(WriteCmdDataIni(WORK_CMD_BATCH_PLOT, {earlier}).ok());
  const std::string before = testkit::ReadFileBytes(GetHandoffFolder() / kTmpCmdDataIni);
  OSSFileInfo now;
  now.m_strFileName = "总图.dwg";
  now.m_strLocalPath = drawing_.string();
  EXPECT_TRUE(SendToolCommand(WORK_CMD_DWG_CHECK, {now}));
  EXPECT_TRUE(SendToolCommand(WORK_CMD_EDIT_TQ, {now}));
  EXPECT_EQ(testkit::ReadFileBytes(GetHandoffFolder() / kTmpCmdDataIni), before);

  const std::string path = drawing_.string();
  // Compared as a whole, so order and number count too. The first OpenCurrentFile left no line;
  // the second gives record 1. Each tool command gives two: a 999 query with the command in param,
  // then the command itself, as in 999 with param=41 followed by 41. Ids a command does not use go
  // out as -1.
  const std::vector<std::string> expectedLines = {
      "record 1 param=-1 path=" + path + " file=5 project=6 dir=7 arg= text=,0,0,420,297",
      "record 6 param=-1 path=" + path + " file=-1 project=-1 dir=-1 arg= text=",
      "record 5 param=3 path=" + path + " file=5 project=6 dir=8 arg=2 text=",
      "record 13 param=-1 path=" + path + " file=-1 project=-1 dir=-1 arg= text=" + other,
      "record 47 param=-1 path=" + other + " file=-1 project=-1 dir=-1 arg= text=",
      "record 999 param=41 path= file=-1 project=-1 dir=-1 arg= text=",
      "record 41 param=-1 path= file=-1 project=-1 dir=-1 arg= text=",
      "record 999 param=45 path= file=-1 project=-1 dir=-1 arg= text=",
      "record 45 param=-1 path= file=-1 project=-1 dir=-1 arg= text=",
  };
  EXPECT_EQ(Lines(log_, "record"), expectedLines);

  cad::testing::send_control(socket_, "QUIT\n");
  // Waits for the process itself to go, so the holder's destructor normally has nothing left to
  // signal.
  EXPECT_TRUE(testkit::WaitFor([&] { return host.Ended(); }, kHostExitTimeoutMs));
}

}  // namespace
