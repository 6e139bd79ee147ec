// Saves of a monitored drawing made by another process, seen by the client's work-folder
// watch: each save flags the record once and reaches the main frame once, whose sync
// pane animates and whose reminder shows; scratch files and deletions do what they should.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "client/app/atelion_app.h"
#include "client/mainframe/client_window.h"
#include "client/mainframe/main_frame.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "platform/fs/folders.h"
#include "platform/ui/users/message_box.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/window.h"
#include "platform/win/clock.h"
#include "platform/win/folder_watch.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/test_folder_watch.h"
#include "testkit/child_process.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace win = platform::win;

constexpr std::chrono::milliseconds kReplyWait{20000};

using win::testing::PumpUntil;

void Pump() {
  win::Msg msg;
  while (win::peek_message(&msg, win::PM_REMOVE)) {
    if (msg.message != win::WM_QUIT)
      win::dispatch_message(msg);
  }
}

// Notices of a second folder, watched by the client's own kit: once one arrives, what
// the kit read of the work folder before it has been delivered too.
class Witness : public win::FolderChangeHandler {
 public:
  void on_file_added(const std::string&) override { ++added; }
  int added = 0;
};

// A sync dialog's window that counts its change notices.
class SyncWindow : public ui::Window {
 public:
  int notices = 0;

 protected:
  win::LResult window_proc(win::Uint message, win::WParam w, win::LParam l) override {
    notices += message == kSyncFileChangedMessage;
    return Window::window_proc(message, w, l);
  }
};

class MonitoredSavesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::use_virtual_clock();  // reminders stay open: one per message 2214
    m_user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    m_app.m_exeFilePath = platform::fs::program_files_x86_folder() / "Atelion" / "Nimbrel.exe";
    fs::create_directories(m_app.m_exeFilePath.parent_path());
    fs::create_directories(m_work);
    fs::create_directories(m_witnessFolder);
    m_app.UpdateSession([&](SessionValues& session) { session.m_strWorkFolder = m_work.native(); });
    auto window = CreateClientWindow(m_app);
    ASSERT_TRUE(window.ok()) << window.error().message;
    m_window = std::move(window).value();
    m_app.m_MonitoredFiles.StartFolderWatch();
    ASSERT_EQ(m_app.m_MonitoredFiles.m_bWatchingWorkFolder, 1);
    ASSERT_EQ(m_app.m_MonitoredFiles.m_DirectoryWatcher.watch_folder(m_witnessFolder, m_witness),
              0u);
    testkit::ChildOptions options;
    options.input = testkit::ChildInput::kPipe;
    options.pipe_output = true;
    auto started = testkit::ChildProcess::Start(TREE_CHANGER, {}, options);
    ASSERT_TRUE(started.ok()) << started.error().message;
    m_changer.emplace(std::move(started).value());
  }
  void TearDown() override {
    m_app.ExitInstance(0);
    m_window.reset();
    Pump();
    win::use_real_clock();
  }
  // The changer's commands, one a line; "@W/" stands for the work folder.
  void Change(const std::string& commands) {
    std::string text = commands;
    const std::string folder = m_work.native() + "/";
    for (size_t at = 0; (at = text.find("@W/", at)) != std::string::npos; at += folder.size())
      text.replace(at, 3, folder);
    ASSERT_TRUE(m_changer->Write(text + "\n").ok());
    for (size_t n = std::count(text.begin(), text.end(), '\n') + 1; n > 0; --n) {
      auto reply = m_changer->ReadLine(kReplyWait);
      ASSERT_TRUE(reply.ok());
      ASSERT_EQ(reply.value(), "ok");
    }
    Settle();
  }
  void Settle() {
    const int before = m_witness.added;
    std::ofstream(m_witnessFolder / std::to_string(++m_marks)) << "";
    ASSERT_TRUE(PumpUntil([&] { return m_witness.added > before; }));
  }
  // A listed, unmodified copy in the work folder, made before it is listed.
  void List(const std::string& name, int bModified = 0) {
    std::ofstream(m_work / name) << "drawing";
    Settle();
    auto record = std::make_unique<OSSFileInfo>();
    record->m_strWatchPath = name;
    record->m_strLocalPath = (m_work / name).native();
    record->m_bModified = bModified;
    m_app.m_MonitoredFiles.AddMonitoredFile(std::move(record));
  }
  int Modified(const std::string& key) {
    CMonitoredFileService::LockedList monitored(m_app.m_MonitoredFiles);
    OSSFileInfo* record = monitored->Find(key);
    return record ? record->m_bModified : -1;  // -1: not listed
  }
  CMainFrame& Frame() { return *m_window->frame; }
  bool Animating() { return Frame().status_bar().find_pane(mainframe::kPaneSync)->animating; }

  win::testing::TestDesktop m_desktop;
  ui::ScriptedUser m_user;
  ui::ScopedUser m_installed{&m_user};
  fs::path m_work = m_desktop.folder() / "work" / "zhang";
  fs::path m_witnessFolder = m_desktop.folder() / "witness";
  CAtelionApp m_app;
  std::unique_ptr<CClientWindow> m_window;
  Witness m_witness;
  int m_marks = 0;
  std::optional<testkit::ChildProcess> m_changer;
};

TEST_F(MonitoredSavesTest, EachKindOfSaveIsOneChange) {
  struct Save {
    const char* name;
    const char* commands;
  } saves[] = {
      {"editor: a temporary file renamed over the drawing",
       "create @W/.plan.dwg.swp\nwrite @W/.plan.dwg.swp new\nrename @W/.plan.dwg.swp @W/plan.dwg"},
      {"AutoCAD: the drawing to .bak, then the temporary file to the drawing",
       "rename @W/plan.dwg @W/plan.bak\ncreate @W/atmp123.tmp\nwrite @W/atmp123.tmp new\n"
       "rename @W/atmp123.tmp @W/plan.dwg"},
      {"in place", "write @W/plan.dwg a\nwrite @W/plan.dwg b\nwrite @W/plan.dwg c"},
  };
  int reminders = 0;
  for (const Save& save : saves) {
    SCOPED_TRACE(save.name);
    m_app.m_MonitoredFiles.ClearMonitoredFiles();
    m_app.m_MonitoredFiles.m_bChangeReported = 0;
    List("plan.dwg");
    Change(save.commands);
    EXPECT_EQ(Modified("plan.dwg"), 1);
    EXPECT_EQ(Frame().OpenReminderCount(), ++reminders);
    EXPECT_TRUE(Animating());
    EXPECT_EQ(m_app.m_MonitoredFiles.m_bChangeReported, 1);
  }

  // Saved again while the change stands reported: no new message, but a running sync
  // dialog hears of it.
  SyncWindow dialog;
  ASSERT_TRUE(dialog.create(win::CreateParams{}).ok());
  Change("write @W/plan.dwg d");
  EXPECT_EQ(Frame().OpenReminderCount(), reminders);
  EXPECT_EQ(dialog.notices, 0);
  m_app.m_MonitoredFiles.SetSyncDialog(dialog.hwnd());
  Change("write @W/plan.dwg e");
  EXPECT_EQ(Frame().OpenReminderCount(), reminders);
  EXPECT_GE(dialog.notices, 1);
  EXPECT_EQ(m_app.m_MonitoredFiles.GetChangedFile(), (m_work / "plan.dwg").native());
  m_app.m_MonitoredFiles.EndSyncDialog(dialog.hwnd());
}

TEST_F(MonitoredSavesTest, ScratchFilesAndUpperCaseRenamesDoNothing) {
  for (const char* name : {"plan.bak", "plan.dwl", "plan.DWL", "plan.dwl2", "plan"})
    List(name);
  Change(
      "write @W/plan.bak x\nwrite @W/plan.dwl x\nwrite @W/plan.DWL x\nwrite @W/plan.dwl2 x\n"
      "write @W/plan x");
  for (const char* name : {"plan.bak", "plan.dwl", "plan.DWL", "plan.dwl2", "plan"})
    EXPECT_EQ(Modified(name), 0) << name;
  EXPECT_EQ(Frame().OpenReminderCount(), 0);

  List("PLAN.DWG");
  Change("create @W/new.tmp\nrename @W/new.tmp @W/PLAN.DWG");
  EXPECT_EQ(Modified("PLAN.DWG"), 0);
  EXPECT_EQ(Frame().OpenReminderCount(), 0);
  Change("write @W/PLAN.DWG x");
  EXPECT_EQ(Modified("PLAN.DWG"), 1);
  EXPECT_EQ(Frame().OpenReminderCount(), 1);
}

TEST_F(MonitoredSavesTest, DeletingAnUnmodifiedCopyDropsItsRecord) {
  List("kept.dwg", 1);
  List("dropped.dwg", 0);
  Change("delete @W/kept.dwg\ndelete @W/dropped.dwg");
  EXPECT_EQ(Modified("kept.dwg"), 1);
  EXPECT_EQ(Modified("dropped.dwg"), -1);
}

// The notices of a download (its data, its time set, the read-only attribute cleared)
// that come after the record was added: an untouched copy is no change, and the save that
// follows is the first change, with its reminder.
TEST_F(MonitoredSavesTest, AFreshCopyIsNotFlaggedByTheNoticesOfItsDownload) {
  const fs::path copy = m_work / "plan.dwg";
  std::ofstream(copy) << "downloaded drawing";
  fs::last_write_time(copy, fs::last_write_time(copy) - std::chrono::hours(24));
  fs::permissions(copy, fs::perms::owner_write, fs::perm_options::remove);
  fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
  auto record = std::make_unique<OSSFileInfo>();
  record->m_strWatchPath = "plan.dwg";
  record->m_strLocalPath = copy.native();
  m_app.m_MonitoredFiles.AddMonitoredFile(std::move(record));
  Settle();
  EXPECT_EQ(Modified("plan.dwg"), 0);
  EXPECT_EQ(Frame().OpenReminderCount(), 0);
  EXPECT_EQ(m_app.m_MonitoredFiles.m_bChangeReported, 0);
  Change("chmod @W/plan.dwg");
  EXPECT_EQ(Modified("plan.dwg"), 0);
  EXPECT_EQ(Frame().OpenReminderCount(), 0);

  Change(
      "create @W/.plan.dwg.swp\nwrite @W/.plan.dwg.swp saved\nrename @W/.plan.dwg.swp @W/plan.dwg");
  EXPECT_EQ(Modified("plan.dwg"), 1);
  EXPECT_EQ(Frame().OpenReminderCount(), 1);
}

// A work folder with more folders than the user's watches: the user is told once, with
// the folder and the limit, and saves in the folders that fit are still seen.
TEST_F(MonitoredSavesTest, AFolderTooLargeForTheWatchesIsToldOnceAndTheRestWatched) {
  m_app.m_MonitoredFiles.StopFolderWatch();
  for (const char* folder : {"a", "b", "c", "d"})
    fs::create_directories(m_work / folder);
  constexpr int kWatches = 3;
  win::set_folder_watch_cap_for_testing(kWatches);
  const std::string told = "工作文件夹[" + m_work.native() +
                           "]中的文件夹超出了系统可监视的数量（fs.inotify.max_user_watches = 3），"
                           "超出部分的文件夹中的修改将不会被发现。";
  m_user.answer(told, ui::IDOK);
  m_app.m_MonitoredFiles.StartFolderWatch();
  EXPECT_EQ(m_app.m_MonitoredFiles.m_bWatchingWorkFolder, 1);
  Settle();
  // Folders made later that do not fit either: no second box.
  Change("mkdir @W/e\nmkdir @W/f");
  win::set_folder_watch_cap_for_testing(-1);
  std::vector<std::string> boxes = m_user.message_lines();
  EXPECT_EQ(
      std::count_if(boxes.begin(), boxes.end(),
                    [&](const std::string& line) { return line.find(told) != std::string::npos; }),
      1)
      << ::testing::PrintToString(boxes);

  // The work folder itself holds one of the watches: its saves are seen.
  List("plan.dwg");
  Change("write @W/plan.dwg saved");
  EXPECT_EQ(Modified("plan.dwg"), 1);
}

}  // namespace
