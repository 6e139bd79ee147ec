// Revit models across real processes: with no Revit window the shell starts the
// configured Revit (the double, revit_peer) with the model; once its add-in window is
// there, the records go to it.
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/app/atelion_app.h"
#include "client/exchange/document_opening.h"
#include "client/handoff/handoff_ini.h"
#include "client/sysutil/system_utils.h"
#include "common/handoff/codes.h"
#include "common/handoff/file_names.h"
#include "platform/profile/profile.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"

namespace win = platform::win;

namespace {

constexpr int kRevitStartTimeoutMs = 20000;
constexpr int kRevitExitTimeoutMs = 20000;

// Sets up a plain client frame and a current file in the application object, from which the
// opening functions take what they send. The double's log then shows the arguments and records
// that arrived.
class ClientRevitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::CreateParams params;
    params.class_name = "AtelionMainFrame";
    params.title = "Nimbrel";
    frame_ = win::create_window(
                 params,
                 [](win::Hwnd, win::Uint, win::WParam, win::LParam) -> win::LResult { return 0; })
                 .value();
    log_ = desktop_.folder() / "revit.log";
    model_ = desktop_.folder() / "项目" / "模型 A.rvt";
    std::filesystem::create_directories(model_.parent_path());
    std::ofstream(model_) << "model";
    ::setenv("REVIT_PEER_LOG", log_.c_str(), 1);
    CAtelionApp& app = TheApp();
    app.m_hMainWnd = frame_;
    app.UpdateSession([&](SessionValues& session) { session.m_strCurRevitPath = REVIT_PEER; });
    app.m_strRequestUrl = model_.string();
    // The ids all differ, so a value sent in the wrong field shows up in the records.
    app.m_nCurFileId = 5;
    app.m_nCurPrjId = 6;
    app.m_nCurSpecialId = 7;
    app.m_nCurDirId = 8;
    app.m_nCurFileVer = 3;
    app.m_nCurRefParam = 2;
    // The extent is set but no layout, which matters for the view text of the first records.
    app.m_strCurExtent = "0,0,1,1";
  }
  void TearDown() override {
    ::unsetenv("REVIT_PEER_LOG");
    CAtelionApp& app = TheApp();
    app.m_hMainWnd = win::kNoWindow;
    app.UpdateSession([](SessionValues& session) { session.m_strCurRevitPath.clear(); });
    app.m_strRequestUrl->clear();
    app.m_strCurExtent->clear();
    app.m_strCurLayout->clear();
    // Signal 0 only asks whether the process exists. The check for a positive pid comes first,
    // because kill() with 0 would reach the test's own process group.
    if (pid_ > 0 && ::kill(pid_, 0) == 0)
      ::kill(pid_, SIGKILL);
  }
  std::vector<std::string> Lines(const std::string& prefix) const {
    // The log is read afresh on each call; a log that does not exist yet gives an empty list.
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0)
        lines.push_back(line);
    return lines;
  }

  win::testing::TestDesktop desktop_;
  win::Hwnd frame_ = win::kNoWindow;
  std::filesystem::path log_;
  std::filesystem::path model_;
  pid_t pid_ = 0;
};

TEST_F(ClientRevitTest, RevitStartsWithTheModelAndThenItsAddinTakesTheRecords) {
  ASSERT_EQ(FindRevitMainWindow(), win::kNoWindow);
  ASSERT_TRUE(OpenCurrentFile(0));
  win::Hwnd addin = win::kNoWindow;
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        addin = FindRevitMainWindow();
        return addin != win::kNoWindow;
      },
      kRevitStartTimeoutMs));
  win::ProcessId owner = 0;
  // The shell starts the double, so its process id is learned from the owner of its window.
  // TearDown needs it to end a double that is still running.
  win::get_window_thread_process_id(addin, &owner);
  pid_ = static_cast<pid_t>(owner);
  // The model's name contains a space, so this also shows that the path arrives as one argument.
  EXPECT_EQ(Lines("ARGS"), std::vector<std::string>{"ARGS <" + model_.string() + ">"});

  // An empty layout: no extent in Revit's view text.
  ASSERT_TRUE(OpenCurrentFile(0));
  // With 1 the file goes out as command 25 without a file id; with 0 it goes as command 1 with id
  // 5.
  ASSERT_TRUE(OpenCurrentFile(1));
  // With a layout the extent is sent too: "L1" and "0,0,1,1" become the text "L1,0,0,1,1".
  TheApp().m_strCurLayout = "L1";
  ASSERT_TRUE(OpenCurrentFile(0));
  // Here dir is the directory id 8, where the openings send the specialty id 7. The version 3 goes
  // as param and the reference parameter 2 as arg.
  EXPECT_EQ(RefCurrentFile(), 1);
  // The layout is still set, yet this opening is expected without a view text.
  ASSERT_TRUE(OpenProjectCenterFile(model_.string()));
  OSSFileInfo file;
  file.m_strFileName = model_.filename().string();
  file.m_strLocalPath = model_.string();
  file.m_nFileId = 5;
  // Revit gets code 41 for this command, while the hand-off file keeps 45.
  EXPECT_TRUE(SendToolCommand(WORK_CMD_EDIT_TQ, {file}));
  const std::string path = model_.string();
  // Comparing the whole list checks order and number as well. The first opening has no record,
  // since it started Revit with the path as argument.
  EXPECT_EQ(Lines("RECORD"),
            (std::vector<std::string>{
                "RECORD 1 param=-1 path=" + path + " file=5 project=6 dir=7 arg= text=",
                "RECORD 25 param=-1 path=" + path + " file=-1 project=6 dir=7 arg= text=",
                "RECORD 1 param=-1 path=" + path + " file=5 project=6 dir=7 arg= text=L1,0,0,1,1",
                "RECORD 5 param=3 path=" + path + " file=5 project=6 dir=8 arg=2 text=",
                "RECORD 1 param=-1 path=" + path + " file=5 project=6 dir=7 arg= text=",
                "RECORD 41 param=-1 path= file=-1 project=-1 dir=-1 arg= text=",
            }));
  // The tool's drawings are handed over whatever the code.
  EXPECT_EQ(platform::profile::get_string(GetHandoffFolder() / kTmpCmdDataIni, "CmdData", "CmdType",
                                          "<none>", 260),
            "45");

  // The close goes to the parent of the add-in window, Revit's main window, and the process is
  // then expected to end by itself.
  ASSERT_TRUE(win::post_message(win::get_parent(addin), win::WM_CLOSE, 0, 0).ok());
  EXPECT_TRUE(testkit::WaitFor([&] { return ::kill(pid_, 0) != 0; }, kRevitExitTimeoutMs));
}

}  // namespace
